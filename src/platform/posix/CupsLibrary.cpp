/*
 * Opens the CUPS client library at run time and hands out its functions as a table of pointers.
 * The first call of cupsLibrary() opens the library under the name in the shared state, binds each
 * function by its symbol name and keeps either the full table or the reason there is none. Later
 * calls answer from that state, failures included. useCupsLibraryNamed() puts the state back to
 * untried, so the next call opens a library again.
 */
#include "platform/posix/CupsLibrary.h"

#include <dlfcn.h>

#include <memory>

namespace tovrank::platform {

namespace {

struct LoadedCups {
    // Null functions alone cannot tell "not opened yet" from "opened and failed"; tried makes that
    // difference.
    std::string name = systemCupsLibraryName;
    bool tried = false;
    std::unique_ptr<CupsLibrary> functions;  // null when the library or a function is missing
    std::string whyMissing;
};

LoadedCups& loaded() {
    static LoadedCups state;
    return state;
}

template <typename Function>
bool bindFunction(void* library, const char* name, Function*& slot, std::string& whyMissing) {
    // dlsym knows only the name; the signature comes from the slot, whose type the CUPS header
    // gives.
    slot = reinterpret_cast<Function*>(dlsym(library, name));
    if (!slot) whyMissing = std::string(name) + " ontbreekt in de CUPS-bibliotheek";
    return slot != nullptr;
}

// Every function, or nothing: a library that lacks one is too old to print with.
std::unique_ptr<CupsLibrary> bindAll(void* library, std::string& whyMissing) {
    auto cups = std::make_unique<CupsLibrary>();
    // The chain stops at the first name that is not found, so whyMissing names that one and the
    // slots after it stay null.
    const bool complete =
        bindFunction(library, "cupsGetDests2", cups->getDests2, whyMissing) &&
        bindFunction(library, "cupsFreeDests", cups->freeDests, whyMissing) &&
        bindFunction(library, "cupsGetDest", cups->getDest, whyMissing) &&
        bindFunction(library, "cupsGetOption", cups->getOption, whyMissing) &&
        bindFunction(library, "cupsCopyDestInfo", cups->copyDestInfo, whyMissing) &&
        bindFunction(library, "cupsFreeDestInfo", cups->freeDestInfo, whyMissing) &&
        bindFunction(library, "cupsFindDestDefault", cups->findDestDefault, whyMissing) &&
        bindFunction(library, "cupsGetDestMediaDefault", cups->getDestMediaDefault, whyMissing) &&
        bindFunction(library, "cupsAddOption", cups->addOption, whyMissing) &&
        bindFunction(library, "cupsFreeOptions", cups->freeOptions, whyMissing) &&
        bindFunction(library, "cupsCreateDestJob", cups->createDestJob, whyMissing) &&
        bindFunction(library, "cupsStartDestDocument", cups->startDestDocument, whyMissing) &&
        bindFunction(library, "cupsWriteRequestData", cups->writeRequestData, whyMissing) &&
        bindFunction(library, "cupsFinishDestDocument", cups->finishDestDocument, whyMissing) &&
        bindFunction(library, "cupsLastErrorString", cups->lastErrorString, whyMissing) &&
        bindFunction(library, "cupsServer", cups->server, whyMissing) &&
        bindFunction(library, "cupsSetServer", cups->setServer, whyMissing) &&
        bindFunction(library, "cupsEncryption", cups->encryption, whyMissing) &&
        bindFunction(library, "ippPort", cups->port, whyMissing) &&
        bindFunction(library, "ippGetValueTag", cups->getValueTag, whyMissing) &&
        bindFunction(library, "ippGetResolution", cups->getResolution, whyMissing) &&
        bindFunction(library, "httpConnect2", cups->connect, whyMissing) &&
        bindFunction(library, "httpClose", cups->closeConnection, whyMissing);
    if (!complete) return nullptr;
    return cups;
}

}  // namespace

const CupsLibrary* cupsLibrary(std::string* whyMissing) {
    LoadedCups& state = loaded();
    if (!state.tried) {
        // Set before the attempt, so that a failed opening is remembered too and not repeated at
        // each print request.
        state.tried = true;
        // Never closed: the library keeps per-thread state with destructors of its own code.
        void* library = dlopen(state.name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = dlerror();
            state.whyMissing = reason ? reason : state.name + " ontbreekt";
        } else {
            state.functions = bindAll(library, state.whyMissing);
        }
    }
    // Copied on every call: a repeated failure gives the same reason again, and success leaves the
    // caller's string empty.
    if (whyMissing) *whyMissing = state.whyMissing;
    return state.functions.get();
}

void useCupsLibraryNamed(const std::string& name) {
    LoadedCups& state = loaded();
    state.name = name;
    state.tried = false;
    // This destroys the table, so a pointer that cupsLibrary() returned earlier must not be used
    // after this call.
    state.functions.reset();
    state.whyMissing.clear();
}

// Looks without opening anything: false before the first request, after a failed one, and after a
// change of name.
bool cupsLibraryOpened() {
    return loaded().functions != nullptr;
}

}  // namespace tovrank::platform
