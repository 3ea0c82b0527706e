// The printing Xtra's document as the game's compiled Lingo drives it: append, setDocumentName,
// setLandscapeMode, setMargins and print on a document, and the same commands on other values.
#include <memory>
#include <tuple>

#include "XObjectTestSupport.h"
#include "engine/EngineCommands.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "extensions/Printing.h"
#include "lingo/Builtins.h"
#include "lingo/Objects.h"
#include "lingo/ScriptLoader.h"
#include "moviefiles/Movie.h"
#include "support/Fixtures.h"

namespace tovrank::xobjecttest {
namespace {

using Printed = std::tuple<int32_t, int32_t, std::string, bool>;

class PrintingTest : public XObjectTest {
  protected:
    void SetUp() override {
        XObjectTest::SetUp();
        resetEngineServices();
        installScriptLoader();
        movie_ = loadMovie(generatedFixturePath("extensions/xobjects.dir"));
        setScriptLoader(nullptr);
        ASSERT_TRUE(movie_);
        registerLingoBuiltins();
        registerEngineCommands();
        engineServices().extensions.createXObject = createXObject;
        engineServices().printing.printCommand = printDocumentCommand;
        builtinHooks().appendToObject = appendToPrintDocument;
        engineHooks().callXObjectMethod = callXObjectMethod;
        engineHooks().isXObjectFactory = isXObjectFactory;
        engineHooks().currentMovie = [this]() -> const Movie* { return movie_.get(); };
        // `member "name"` looks in the movie the stage shows.
        stage().stageContext.movie = movie_.get();
        extensionHooks().printBitmapMember = [this](int32_t castLib, int32_t member,
                                                    const std::string& document, bool landscape) {
            printed_.emplace_back(castLib, member, document, landscape);
        };
    }
    void TearDown() override {
        resetEngineServices();
        resetBuiltinHooks();
        resetStageState();
        XObjectTest::TearDown();
    }

    std::string run(std::string_view handler) {
        findOrCreateGlobal(intern("gLog")) = LingoValue();
        callByName(intern(handler), nullptr, 0);
        return plainText(*findGlobal(intern("gLog")));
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

    std::unique_ptr<Movie> movie_;
    std::vector<Printed> printed_;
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
