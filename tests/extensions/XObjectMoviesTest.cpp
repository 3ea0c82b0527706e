// The XObjects as the game's compiled Lingo reaches them: openXLib and xtra, calls through a global
// of the module's name and through a variable holding an object, and `new` on an Xtra.
#include "XObjectMovieTest.h"

namespace tovrank::xobjecttest {
namespace {

class XObjectMoviesTest : public XObjectMovieTest {
  protected:
    void SetUp() override {
        XObjectMovieTest::SetUp();
        engineServices().extensions.openXLib = openXLib;
    }
};

TEST_F(XObjectMoviesTest, TheFileModuleWritesAndReadsBack) {
    EXPECT_EQ(run("fileModule"), "hello\r;66;0;-43;");
    EXPECT_EQ(savedFile("notes.txt"), "hello\rB");
}

TEST_F(XObjectMoviesTest, TheIniAndUtilityModulesWork) {
    EXPECT_EQ(run("iniModule"), "1;Mijn;7;a b;");
    EXPECT_EQ(savedFile("TRALUM.INI"), "[Saved games]\r\nGAME1=Mijn spel\r\n");
}

TEST_F(XObjectMoviesTest, NewOnThePrintingXtraGivesAnotherObject) {
    EXPECT_EQ(run("printingXtra"), "1;0;1;");
    EXPECT_NE(log_.text().find("onbekende XObject/Xtra: NoSuchXtra"), std::string::npos);
}

TEST_F(XObjectMoviesTest, TheDllModulePrintsPicturesByTheirNumber) {
    EXPECT_EQ(run("dllModule"), "0;1;1;0;1;;");
    ASSERT_EQ(printed_.size(), 2u);
    const int32_t pic07 = findMemberByName(*movie_, "Pic07", 0);
    const int32_t pic = findMemberByName(*movie_, "Pic", 0);
    EXPECT_EQ(printed_[0],
              std::make_tuple(pic07 >> 16, pic07 & 0xFFFF, std::string("Tralum og Fribbe"), true));
    EXPECT_EQ(printed_[1], std::make_tuple(pic >> 16, pic & 0xFFFF, std::string("Tralum og Fribbe"), false));
    EXPECT_NE(log_.text().find("PrintMetaFile: geen Pic3"), std::string::npos);
    EXPECT_NE(log_.text().find("MMSYS.Beep niet ge\xEFmplementeerd"), std::string::npos);
    EXPECT_NE(log_.text().find("XObject-methode mCall niet ondersteund (soort 4)"), std::string::npos);
}

}  // namespace
}  // namespace tovrank::xobjecttest
