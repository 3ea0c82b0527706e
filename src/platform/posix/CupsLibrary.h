// The CUPS client library, opened at the first print request instead of at start: linked to the
// program it would load its own dependencies (TLS, Kerberos, service discovery) into every run,
// printing or not. Only the header's types are used from the build; the functions come from the
// library found at run time.
#pragma once

#include <cups/cups.h>

#include <string>

namespace tovrank::platform {

// The functions printing uses, taken from the library by name.
struct CupsLibrary {
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsGetDest) getDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsCopyDestInfo) copyDestInfo = nullptr;
    decltype(&cupsFreeDestInfo) freeDestInfo = nullptr;
    decltype(&cupsFindDestDefault) findDestDefault = nullptr;
    decltype(&cupsGetDestMediaDefault) getDestMediaDefault = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsCreateDestJob) createDestJob = nullptr;
    decltype(&cupsStartDestDocument) startDestDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDestDocument) finishDestDocument = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    decltype(&cupsServer) server = nullptr;
    decltype(&cupsSetServer) setServer = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&ippGetValueTag) getValueTag = nullptr;
    decltype(&ippGetResolution) getResolution = nullptr;
    decltype(&httpConnect2) connect = nullptr;
    decltype(&httpClose) closeConnection = nullptr;
};

// The name the library is opened by: the system's CUPS 2 client library.
inline constexpr const char* systemCupsLibraryName = "libcups.so.2";

// The library's functions, opened by name on the first call and kept for the rest of the run; null
// when the library, or one of the functions, is not there. `whyMissing` (optional) receives the
// loader's reason.
const CupsLibrary* cupsLibrary(std::string* whyMissing = nullptr);

// Opens another file as the library from the next call of cupsLibrary() on (tests name a library
// that does not exist); systemCupsLibraryName restores the system's.
void useCupsLibraryNamed(const std::string& name);

// Whether the library is open already (a print request has been made).
bool cupsLibraryOpened();

}  // namespace tovrank::platform
