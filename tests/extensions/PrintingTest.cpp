// The printing Xtra's document as the game's compiled Lingo drives it: append, setDocumentName,
// setLandscapeMode, setMargins and print on a document, and the same commands on other values.
#include "XObjectMovieTest.h"
#include "engine/EngineState.h"
#include "extensions/Printing.h"
#include "lingo/Symbols.h"

namespace tovrank::xobjecttest {
namespace {

class PrintingTest : public XObjectMovieTest {
  protected:
    void SetUp() override {
        XObjectMovieTest::SetUp();
        engineServices().printing.printCommand = printDocumentCommand;
        builtinHooks().appendToObject = appendToPrintDocument;
        // `member "name"` looks in the movie the stage shows.
        stage().stageContext.movie = movie_.get();
    }

    Printed printedMember(std::string_view name, const std::string& document, bool landscape) const {
        const int32_t reference = findMemberByName(*movie_, name, 0);
        return {reference >> 16, reference & 0xFFFF, document, landscape};
    }

    size_t noBitmapMessages() const {
        size_t count = 0;
        const std::string text = log_.text();
        for (size_t at = text.find("print: geen bitmap om af te drukken"); at != std::string::npos;
             at = text.find("print: geen bitmap om af te drukken", at + 1))
            ++count;
        return count;
    }
};

// print before any append, then a member kept past an append of a number, the name and orientation
// set and reset, a field that is no bitmap; on a list, append is the list's and print does nothing.
TEST_F(PrintingTest, TheDocumentCommandsBuildAndPrintTheDocument) {
    EXPECT_EQ(run("printingDocument"), "2;");
    EXPECT_EQ(printed_, (std::vector<Printed>{printedMember("Pic07", "Kaart van Zwindorp", true),
                                              printedMember("Pic07", "", false)}));
    // The first print (nothing appended) and the last (a field).
    EXPECT_EQ(noBitmapMessages(), 2u);
}

// Without a name the document is called after the game; a name is cut at 199 characters.
TEST_F(PrintingTest, TheDocumentNameIsCutOrDefaulted) {
    findOrCreateGlobal(intern("gLongName")) = LingoValue::string(std::string(250, 'k'));
    run("unnamedDocument");
    EXPECT_EQ(printed_, (std::vector<Printed>{printedMember("Pic", std::string(199, 'k'), false),
                                              printedMember("Pic", "Tovrank & Plimbo", false)}));
}

TEST_F(PrintingTest, NoMovieMeansNoBitmap) {
    PrintDocument document;
    document.member = findMemberByName(*movie_, "Pic", 0);
    engineHooks().currentMovie = []() -> const Movie* { return nullptr; };
    printDocument(document);
    EXPECT_TRUE(printed_.empty());
    EXPECT_EQ(noBitmapMessages(), 1u);
}

// Other XObjects are no documents: append and the commands leave them alone.
TEST_F(PrintingTest, OnlyPrintingObjectsAreDocuments) {
    const LingoValue file = newXObject(XObjectKind::FileIO, false);
    EXPECT_FALSE(appendToPrintDocument(file, LingoValue::memberRef(1, 1)));
    const LingoValue arguments[] = {file, LingoValue::string("x")};
    printDocumentCommand("setDocumentName", arguments, 2);
    printDocumentCommand("print", arguments, 1);
    EXPECT_EQ(file.xobjectInstance()->print, nullptr);
    EXPECT_TRUE(printed_.empty());
    EXPECT_EQ(noBitmapMessages(), 0u);
}

}  // namespace
}  // namespace tovrank::xobjecttest
