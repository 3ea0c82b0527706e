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
#include "shell/PrintServices.h"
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
        resetAll();
        session().headlessMode = true;
        session().saveFolder = saveFolder_.path();
    }
    void TearDown() override { resetAll(); }

    static void resetAll() {
        resetPlayback();
        resetExtensionHooks();
        resetXObjectRegistry();
    }

    std::string printedFile() const { return saveFolder_.path() + "\\print.bmp"; }

    TempFolder saveFolder_;
    LogCapture log_;
};

TEST_F(PrintServicesTest, AHeadlessRunWritesThePictureAndLogsIt) {
    printBitmap({0x112233, 0x445566}, 2, 1, false, "Tralum og Fribbe");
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
    EXPECT_NE(log_.text().find("[print] Kaart van Zwindorp 40x20 liggend -> " + file + "\n"), std::string::npos)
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
        {platform::PrintOutcome::Failed, "[print] afdrukken mislukt: detail\n",
         "Afdrukken is mislukt. De tekening is niet afgedrukt.\n", "Printing failed. The picture was not printed.\n"},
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

}  // namespace
}  // namespace tovrank::playbacktest
