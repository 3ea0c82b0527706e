/*
 * Carries a picture from a bitmap member or a print command to paper, or to a bitmap file in a
 * headless run. A member is decoded and stripped of alpha, then printBitmap picks one of three
 * routes: the file, the system's own print dialog, or the drawn panel. The panel route goes
 * through a replaceable table of functions that lives for the whole process, and both printing
 * routes hand their result to one reporter. The hooks must be installed before the engine and the
 * script commands can reach any of this.
 */
#include "shell/PrintServices.h"

#include <memory>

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
#include "platform/Fonts.h"
#include "platform/Printing.h"
#include "platform/Window.h"
#include "shell/DrawnDialog.h"
#include "shell/GameData.h"
#include "shell/Messages.h"
#include "shell/PrintPanel.h"
#include "shell/PrintPanelView.h"

namespace tovrank {

namespace {

// The path is the same for each picture, so the document name and the orientation are kept only in
// the log line. `pixels` must hold width * height entries, because the view over it is built from
// the two sizes alone.
void printToFile(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool landscape,
                 const std::string& documentName) {
    const std::string path = formatText("%s\\print.bmp", session().saveFolder.c_str());
    saveBmp(path, ConstImageView(pixels.data(), width, height));
    logPrintf("[print] %s %dx%d %s -> %s\n", documentName.c_str(), width, height,
              landscape ? "liggend" : "staand", path.c_str());
}

using DrawnPrintPanel = DrawnView<PrintPanelView, PrintPanel>;

// Order matters here: the functions fill the fields of PrintPanelServices by position, listing
// first, then running the panel, then printing.
PrintPanelServices systemPrintPanelServices() {
    return {platform::listPrinters, runPrintPanelWindow, platform::printPictureOn};
}

}  // namespace

// Built at the first call and shared from then on. Callers get the object itself, so assigning to
// it replaces the services for later prints.
PrintPanelServices& printPanelServices() {
    static PrintPanelServices services = systemPrintPanelServices();
    return services;
}

// Back to the system's panel and printing (resetProcessState).
void resetPrintPanelServices() {
    // Assigns into the shared object instead of making a new one, so references taken earlier stay
    // valid.
    printPanelServices() = systemPrintPanelServices();
}

void installPrintServices() {
    engineServices().printing.printCommand = printDocumentCommand;
    builtinHooks().appendToObject = appendToPrintDocument;
    extensionHooks().printBitmapMember = printBitmapMember;
}

// Without a current movie, a matching member or a decoded bitmap, the three steps all end in the
// same null `bitmap`, and one log line covers every case.
void printBitmapMember(int32_t castLibNumber, int32_t memberNumber, const std::string& documentName,
                       bool landscape) {
    const Movie* movie = engineHooks().currentMovie();
    CastLib* castLib = nullptr;
    // The member decodes its bitmap into its own cache, so the lookup needs the movie writable.
    CastMember* member =
        movie ? findMember(const_cast<Movie&>(*movie), castLibNumber, memberNumber, &castLib) : nullptr;
    // The type is tested before decoding, so members of other kinds never reach the decoder. The
    // result is a pointer to a bitmap this function does not own.
    const DecodedBitmap* bitmap =
        member && castLib && member->type == MemberType::bitmap ? decodeBitmap(*castLib, *member) : nullptr;
    if (!bitmap) {
        lingoLog("print: geen bitmap om af te drukken");
        return;
    }
    // Works on a copy of the pixels, so clearing the alpha leaves the member's cached bitmap as it
    // was. For example 0xFF336699 becomes 0x00336699, the form printBitmap expects.
    std::vector<uint32_t> pixels = bitmapToArgb(*bitmap);
    for (uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFF;
    printBitmap(pixels, bitmap->width, bitmap->height, landscape, documentName);
}

void printBitmap(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool landscape,
                 const std::string& documentName) {
    // Tested first, so that a headless run never opens a dialog that would wait for a player.
    if (session().headlessMode) {
        printToFile(pixels, width, height, landscape, documentName);
        return;
    }
    if (!platform::systemPrintDialog()) {
        printThroughPanel(pixels, width, height, landscape, documentName);
        return;
    }
    reportPrintResult(platform::printPicture(pixels.data(), width, height, landscape, documentName));
}

// `landscape` only sets how the panel starts; the orientation that is printed comes from the
// panel's choice.
void printThroughPanel(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool landscape,
                       const std::string& documentName) {
    PrintPanelServices& services = printPanelServices();
    PrintPanel panel(services.listPrinters(), landscape, isDutchUi());
    // The panel itself tells the player; the log keeps the service's own words.
    if (!panel.canPrint()) logPrintf("[print] geen printer: %s\n", panel.problemDetail().c_str());
    // Returns when the panel is finished, so the answer can be read straight after it. The choice
    // is used only if printing was asked for; a cancelled panel ends here without a message.
    services.runPanel(panel);
    if (!panel.printRequested()) return;
    const platform::PrintChoice choice = panel.choice();
    logPrintf("[print] %s %dx%d %s x%d -> %s\n", documentName.c_str(), width, height,
              choice.landscape ? "liggend" : "staand", choice.copies, choice.printer.c_str());
    reportPrintResult(services.printOn(choice, pixels.data(), width, height, documentName));
}

void runPrintPanelWindow(PrintPanel& panel) {
    if (!platform::windowExists()) {
        panel.cancel();
        return;
    }
    // The view keeps a bare pointer to the font and the drawn dialog is built on the view, so this
    // order of declaration matters: they are destroyed in reverse, the font last.
    const std::unique_ptr<platform::Font> font =
        platform::openFont(platform::FontRequest{"MS Sans Serif", dialogFontSize});
    PrintPanelView view(panel, font.get());
    DrawnPrintPanel drawn(view, panel);
    runDrawnDialog(drawn);
}

// `detail` has two roles: for PrinterGone it is put into the player's message as the printer's
// name, for the other failures it goes only to the log.
void reportPrintResult(const platform::PrintResult& result) {
    const bool dutch = isDutchUi();
    if (result.outcome == platform::PrintOutcome::NoPrinter) {
        logPrintf("[print] geen printer: %s\n", result.detail.c_str());
        showMessage(dutch ? "Er is geen printer gevonden. De tekening is niet afgedrukt."
                          : "No printer was found. The picture was not printed.",
                    true);
    } else if (result.outcome == platform::PrintOutcome::PrinterGone) {
        logPrintf("[print] printer verdwenen: %s\n", result.detail.c_str());
        showMessage(
            dutch ? "De printer " + result.detail + " is er niet meer. De tekening is niet afgedrukt."
                  : "The printer " + result.detail + " is no longer there. The picture was not printed.",
            true);
    } else if (result.outcome == platform::PrintOutcome::Failed) {
        logPrintf("[print] afdrukken mislukt: %s\n", result.detail.c_str());
        showMessage(dutch ? "Afdrukken is mislukt. De tekening is niet afgedrukt."
                          : "Printing failed. The picture was not printed.",
                    true);
    }
}

}  // namespace tovrank
