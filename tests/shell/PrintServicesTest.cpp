// Printing as a headless run does it: the picture of a bitmap member, in the current palette, goes
// to print.bmp in the save folder and the log says what would have been printed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "engine/EngineCommands.h"
#include "engine/PlaybackFixture.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/XObjects.h"
#include "lingo/Objects.h"
#include "lingo/ScriptLoader.h"
#include "lingo/Symbols.h"
#include "shell/PrintPanel.h"
#include "shell/PrintPanelView.h"
#include "shell/PrintServices.h"
#include "shell/ProcessState.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank::playbacktest {
namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t littleEndian32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

class PrintServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetProcessState();
        session().headlessMode = true;
        session().saveFolder = saveFolder_.path();
    }
    void TearDown() override { resetProcessState(); }

    std::string printedFile() const { return saveFolder_.path() + "\\print.bmp"; }

    TempFolder saveFolder_;
    LogCapture log_;
};

TEST_F(PrintServicesTest, AHeadlessRunWritesThePictureAndLogsIt) {
    bool panelOpened = false;
    printPanelServices().runPanel = [&](PrintPanel& panel) {
        panelOpened = true;
        panel.cancel();
    };
    printBitmap({0x112233, 0x445566}, 2, 1, false, "Tralum og Fribbe");
    EXPECT_FALSE(panelOpened) << "a headless run shows no print panel";
    EXPECT_EQ(log_.text(), "[print] Tralum og Fribbe 2x1 staand -> " + printedFile() + "\n");
    const std::string bmp = fileBytes(saveFolder_.path() + "/print.bmp");
    ASSERT_EQ(bmp.size(), 54u + 2u * 4u);
    EXPECT_EQ(littleEndian32(bmp, 54), 0x112233u);
    EXPECT_EQ(littleEndian32(bmp, 58), 0x445566u);
}

// The game's Lingo builds a document, names it, turns it and prints a bitmap member.
TEST_F(PrintServicesTest, ADocumentPrintedFromLingoEndsInPrintBmp) {
    installScriptLoader();
    std::unique_ptr<Movie> movie = loadMovie(generatedFixturePath("extensions/xobjects.dir"));
    setScriptLoader(nullptr);
    ASSERT_TRUE(movie);
    registerEngineCommands();
    installPrintServices();
    engineServices().extensions.createXObject = createXObject;
    engineHooks().callXObjectMethod = callXObjectMethod;
    engineHooks().currentMovie = [&movie]() -> const Movie* { return movie.get(); };
    stage().stageContext.movie = movie.get();
    for (size_t i = 0; i < stage().argbPalette.size(); ++i)
        stage().argbPalette[i] = 0xFF000000 | uint32_t(i) * 0x010101;

    callByName(intern("printingDocument"), nullptr, 0);

    const std::string file = printedFile();
    EXPECT_NE(log_.text().find("[print] Kaart van Zwindorp 40x20 liggend -> " + file + "\n"),
              std::string::npos)
        << log_.text();
    EXPECT_NE(log_.text().find("[print]  40x20 staand -> " + file + "\n"), std::string::npos) << log_.text();
    const std::string bmp = fileBytes(saveFolder_.path() + "/print.bmp");
    ASSERT_EQ(bmp.size(), 54u + 40u * 20u * 4u);
    // Pic07 is filled with colour 10 of the palette; the printed pixels carry no alpha.
    EXPECT_EQ(littleEndian32(bmp, 54), 0x0A0A0Au);
    EXPECT_EQ(littleEndian32(bmp, bmp.size() - 4), 0x0A0A0Au);
}

TEST_F(PrintServicesTest, AMemberThatIsNoBitmapPrintsNothing) {
    installScriptLoader();
    std::unique_ptr<Movie> movie = loadMovie(generatedFixturePath("extensions/xobjects.dir"));
    setScriptLoader(nullptr);
    ASSERT_TRUE(movie);
    engineHooks().currentMovie = [&movie]() -> const Movie* { return movie.get(); };
    const int32_t field = findMemberByName(*movie, "Pic3", 0);
    printBitmapMember(field >> 16, field & 0xFFFF, "x", false);
    printBitmapMember(1, 999, "x", false);
    EXPECT_EQ(log_.text().find("[print]"), std::string::npos);
    EXPECT_NE(log_.text().find("print: geen bitmap om af te drukken"), std::string::npos);
    EXPECT_FALSE(std::ifstream(saveFolder_.path() + "/print.bmp").good());
}

struct ResultCase {
    platform::PrintOutcome outcome;
    const char* logged;  // the log line, then the player's message in either language
    const char* dutch;
    const char* english;
};

// No printer and a refused job are told (in a headless run only on the log); a printed or a
// cancelled picture needs no word.
TEST_F(PrintServicesTest, OnlyAMissingPrinterOrAFailedJobIsReported) {
    const ResultCase cases[] = {
        {platform::PrintOutcome::NoPrinter, "[print] geen printer: detail\n",
         "Er is geen printer gevonden. De tekening is niet afgedrukt.\n",
         "No printer was found. The picture was not printed.\n"},
        {platform::PrintOutcome::PrinterGone, "[print] printer verdwenen: detail\n",
         "De printer detail is er niet meer. De tekening is niet afgedrukt.\n",
         "The printer detail is no longer there. The picture was not printed.\n"},
        {platform::PrintOutcome::Failed, "[print] afdrukken mislukt: detail\n",
         "Afdrukken is mislukt. De tekening is niet afgedrukt.\n",
         "Printing failed. The picture was not printed.\n"},
        {platform::PrintOutcome::Cancelled, "", "", ""},
        {platform::PrintOutcome::Printed, "", "", ""},
    };
    for (const ResultCase& c : cases) {
        LogCapture capture;
        reportPrintResult({c.outcome, "detail"});
        const std::string text = capture.text();
        EXPECT_TRUE(text == std::string(c.logged) + c.dutch || text == std::string(c.logged) + c.english)
            << int(c.outcome) << ": " << text;
    }
}

const platform::KeyId digitTwo = platform::KeyId(int32_t(platform::KeyId::Digit0) + 2);

// The print panel between the picture and the printer, with the printing service and the window
// replaced: what the panel offers comes from the service, what the player chooses reaches the job.
class PrintPanelFlowTest : public PrintServicesTest {
  protected:
    void SetUp() override {
        PrintServicesTest::SetUp();
        PrintPanelServices& services = printPanelServices();
        services.listPrinters = [this] { return printers_; };
        services.runPanel = [this](PrintPanel& panel) {
            ++panelsShown_;
            shownProblem_ = panel.problemText();
            PrintPanelView view(panel, nullptr);
            for (const platform::KeyId key : keys_)
                view.keyDown(key, key == digitTwo ? '2' : 0);
        };
        services.printOn = [this](const platform::PrintChoice& choice, const uint32_t* pixels, int32_t width,
                                  int32_t height, const std::string& name) {
            printed_.push_back(
                {choice, std::vector<uint32_t>(pixels, pixels + size_t(width) * size_t(height)), name});
            return outcome_;
        };
    }

    struct Printed {
        platform::PrintChoice choice;
        std::vector<uint32_t> pixels;
        std::string documentName;
    };

    platform::PrinterList printers_{
        {{"paper", "Paper", true}, {"ink", "Ink", false}}, platform::PrinterProblem::None, ""};
    std::vector<platform::KeyId> keys_;
    platform::PrintResult outcome_{platform::PrintOutcome::Printed, ""};
    int panelsShown_ = 0;
    std::string shownProblem_;
    std::vector<Printed> printed_;
};

TEST_F(PrintPanelFlowTest, ThePlayersChoiceReachesTheChosenPrinter) {
    // The second printer, landscape (the document asked for portrait), two copies, Enter.
    keys_ = {platform::KeyId::Down, platform::KeyId::Right, digitTwo, platform::KeyId::Enter};
    printThroughPanel({0x112233, 0x445566}, 2, 1, false, "Kaart");
    EXPECT_EQ(panelsShown_, 1);
    ASSERT_EQ(printed_.size(), 1u);
    EXPECT_EQ(printed_[0].choice.printer, "ink");
    EXPECT_EQ(printed_[0].choice.copies, 2);
    EXPECT_TRUE(printed_[0].choice.landscape);
    EXPECT_EQ(printed_[0].pixels, (std::vector<uint32_t>{0x112233, 0x445566}));
    EXPECT_EQ(printed_[0].documentName, "Kaart");
    EXPECT_EQ(log_.text(), "[print] Kaart 2x1 liggend x2 -> ink\n");
}

TEST_F(PrintPanelFlowTest, ACancelledPanelPrintsNothing) {
    keys_ = {platform::KeyId::Escape};
    printThroughPanel({0x112233}, 1, 1, true, "Kaart");
    EXPECT_EQ(panelsShown_, 1);
    EXPECT_TRUE(printed_.empty());
    EXPECT_EQ(log_.text(), "");
}

// No service or no printer: the panel still opens and says why, Enter does nothing, Escape closes
// it, and the log keeps the service's words.
TEST_F(PrintPanelFlowTest, WithoutPrinterThePanelSaysWhyAndNothingIsPrinted) {
    for (const platform::PrinterProblem problem :
         {platform::PrinterProblem::NoService, platform::PrinterProblem::NoPrinter}) {
        SCOPED_TRACE(int(problem));
        LogCapture capture;
        printers_ = {{}, problem, "Bad file descriptor"};
        keys_ = {platform::KeyId::Enter, platform::KeyId::Escape};
        panelsShown_ = 0;
        printThroughPanel({0x112233}, 1, 1, false, "Kaart");
        EXPECT_EQ(panelsShown_, 1);
        EXPECT_TRUE(shownProblem_ == printerProblemText(problem, true) ||
                    shownProblem_ == printerProblemText(problem, false))
            << shownProblem_;
        EXPECT_TRUE(printed_.empty());
        EXPECT_EQ(capture.text(), "[print] geen printer: Bad file descriptor\n");
    }
}

// A printer gone between the panel and the job, or a refused job: the player is told, and the
// next picture prints again.
TEST_F(PrintPanelFlowTest, APrinterThatWentAwayOrAFailedJobIsToldAndPrintingGoesOn) {
    struct Case {
        platform::PrintResult result;
        const char* logged;
    };
    const Case cases[] = {
        {{platform::PrintOutcome::PrinterGone, "ink"}, "[print] printer verdwenen: ink\n"},
        {{platform::PrintOutcome::Failed, "client-error-not-possible"},
         "[print] afdrukken mislukt: client-error-not-possible\n"},
        {{platform::PrintOutcome::Printed, ""}, ""},
    };
    keys_ = {platform::KeyId::Enter};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        LogCapture capture;
        outcome_ = c.result;
        printThroughPanel({0x112233}, 1, 1, false, "Kaart");
        const std::string text = capture.text();
        const std::string request = "[print] Kaart 1x1 staand x1 -> paper\n";
        ASSERT_EQ(text.substr(0, request.size()), request);
        const std::string told = text.substr(request.size());
        EXPECT_EQ(told.substr(0, std::string(c.logged).size()), c.logged);
        // The message for the player follows the log line.
        EXPECT_EQ(told.size() > std::string(c.logged).size(),
                  c.result.outcome != platform::PrintOutcome::Printed)
            << told;
    }
    EXPECT_EQ(printed_.size(), 3u);
}

}  // namespace
}  // namespace tovrank::playbacktest
