#include "shell/PrintServices.h"

#include "base/Log.h"
#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineServices.h"
#include "engine/Renderer.h"
#include "engine/StageImage.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/Printing.h"
#include "lingo/Builtins.h"
#include "lingo/Diagnostics.h"
#include "lingo/Runtime.h"
#include "moviefiles/Bitmap.h"
#include "moviefiles/Movie.h"
#include "platform/Printing.h"
#include "shell/GameData.h"
#include "shell/Messages.h"

namespace tovrank {

namespace {

void printToFile(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool landscape,
                 const std::string& documentName) {
    const std::string path = formatText("%s\\print.bmp", session().saveFolder.c_str());
    saveBmp(path, pixels.data(), width, height);
    logPrintf("[print] %s %dx%d %s -> %s\n", documentName.c_str(), width, height,
              landscape ? "liggend" : "staand", path.c_str());
}

}  // namespace

void installPrintServices() {
    engineServices().printing.printCommand = printDocumentCommand;
    builtinHooks().appendToObject = appendToPrintDocument;
    extensionHooks().printBitmapMember = printBitmapMember;
}

void printBitmapMember(int32_t castLibNumber, int32_t memberNumber, const std::string& documentName,
                       bool landscape) {
    const Movie* movie = engineHooks().currentMovie();
    CastLib* castLib = nullptr;
    // The member decodes its bitmap into its own cache, so the lookup needs the movie writable.
    CastMember* member =
        movie ? findMember(const_cast<Movie&>(*movie), castLibNumber, memberNumber, &castLib) : nullptr;
    const DecodedBitmap* bitmap =
        member && castLib && member->type == MemberType::bitmap ? decodeBitmap(*castLib, *member) : nullptr;
    if (!bitmap) {
        lingoLog("print: geen bitmap om af te drukken");
        return;
    }
    std::vector<uint32_t> pixels = bitmapToArgb(*bitmap);
    for (uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFF;
    printBitmap(pixels, bitmap->width, bitmap->height, landscape, documentName);
}

void printBitmap(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool landscape,
                 const std::string& documentName) {
    if (session().headlessMode) {
        printToFile(pixels, width, height, landscape, documentName);
        return;
    }
    reportPrintResult(platform::printPicture(pixels.data(), width, height, landscape, documentName));
}

void reportPrintResult(const platform::PrintResult& result) {
    const bool dutch = isDutchUi();
    if (result.outcome == platform::PrintOutcome::NoPrinter) {
        logPrintf("[print] geen printer: %s\n", result.detail.c_str());
        showMessage(dutch ? "Er is geen printer gevonden. De tekening is niet afgedrukt."
                          : "No printer was found. The picture was not printed.",
                    true);
    } else if (result.outcome == platform::PrintOutcome::Failed) {
        logPrintf("[print] afdrukken mislukt: %s\n", result.detail.c_str());
        showMessage(dutch ? "Afdrukken is mislukt. De tekening is niet afgedrukt."
                          : "Printing failed. The picture was not printed.",
                    true);
    }
}

}  // namespace tovrank
