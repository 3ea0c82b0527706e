// The file module: reading game files byte for byte, writing only in the save folder.
#include "XObjectTestSupport.h"
#include "lingo/ValueOps.h"
#include "platform/Platform.h"
#include "support/FileSizeLimit.h"

namespace tovrank::xobjecttest {
namespace {

// Opens files through one FILEIO factory and checks what the file objects give back and what ends
// up on disk. Each test puts fixture files in the game data folder or the save folder, gets a file
// object or an error number from open, and drives it by method name. Reads find the save folder's
// copy before the game's, while writes go to the save folder alone. Written bytes take their place
// when the object is disposed, so the tests dispose a writer before they look at the new file.
class FileXObjectTest : public XObjectTest {
  protected:
    // Calls mNew on the shared factory, so one test can hold several files. The answer is an
    // XObject on success and an integer on failure, which is why callers look at its kind first.
    LingoValue open(const char* mode, const std::string& name) {
        return call(factory_, "mNew", {text(mode), text(name)});
    }
    void SetUp() override {
        XObjectTest::SetUp();
        factory_ = createXObject("FILEIO");
    }
    LingoValue factory_;
};

TEST_F(FileXObjectTest, ReadLineEndsAfterACarriageReturn) {
    // Only the carriage return ends a line, and it stays in the result. The line feed after it
    // becomes the first character of the next line, so these four bytes read as "A\r" and "\nB".
    dataFolder_.write("LINES.TXT", std::string("A\r\nB"));
    const LingoValue file = open("read", "LINES.TXT");
    ASSERT_EQ(file.kind(), ValueKind::XObject);
    EXPECT_EQ(plainText(call(file, "mReadLine")), "A\r");
    EXPECT_EQ(plainText(call(file, "mReadLine")), "\nB");
    // The end of the file is a lasting state: each further read gives an empty string, not an
    // error or void.
    EXPECT_EQ(plainText(call(file, "mReadLine")), "");
    EXPECT_EQ(plainText(call(file, "mReadLine")), "");
}

TEST_F(FileXObjectTest, LongLinesAreReadWhole) {
    // The first line ends in a carriage return and the second at the end of the file, so both ways
    // of ending a long line are covered.
    const std::string line(1000, 'x');
    dataFolder_.write("long.txt", line + "\r" + line);
    const LingoValue file = open("read", "long.txt");
    EXPECT_EQ(plainText(call(file, "mReadLine")), line + "\r");
    EXPECT_EQ(plainText(call(file, "mReadLine")), line);
}

TEST_F(FileXObjectTest, ReadCharGivesBytesAndZeroAtTheEnd) {
    // The length 3 is needed because the text holds a zero byte, at which a plain C string would
    // stop.
    dataFolder_.write("bytes.bin", std::string("\xFF\0A", 3));
    // A mode that is neither write nor append opens for reading, and the file is found although
    // its name is in another case.
    const LingoValue file = open("anything", "BYTES.BIN");
    // Bytes are unsigned, so 0xFF reads as 255 and not -1. The first 0 is the stored byte and the
    // last two mean the end, so the value alone does not tell them apart.
    for (int32_t expected : {255, 0, 65, 0, 0})
        EXPECT_EQ(toInteger(call(file, "mReadChar")), expected);
}

TEST_F(FileXObjectTest, ReadFileGivesTheRestAndThenNothing) {
    dataFolder_.write("rest.txt", "line\rrest\r\nend");
    const LingoValue file = open("read", "rest.txt");
    // The reading methods share one position: this call moves past "line\r", and mReadFile starts
    // there.
    call(file, "mReadLine");
    EXPECT_EQ(plainText(call(file, "mReadFile")), "rest\r\nend");
    EXPECT_EQ(plainText(call(file, "mReadFile")), "");
    EXPECT_EQ(toInteger(call(file, "mReadChar")), 0);
}

TEST_F(FileXObjectTest, PackedFilesAreReadable) {
    const std::string packed = joinPath(dataFolder_.path(), "PACKED.TXT");
    // Nothing is written to the data folder here, so the contents can only come from the fallback.
    setDataFileFallback(packedFile(packed, "hi"));
    EXPECT_EQ(plainText(call(open("read", "packed.txt"), "mReadFile")), "hi");
}

TEST_F(FileXObjectTest, FilesThatCannotBeOpenedGiveMinus43) {
    const struct {
        const char* mode;
        // A std::string, because the last case carries a zero byte in the middle and a char
        // pointer would shorten it to "..".
        std::string name;
    } cases[] = {
        {"read", "missing.txt"}, {"read", ""},      {"read", ".."},
        {"write", ".."},         {"append", "x\\"}, {"write", std::string("..\0evil", 7)},
    };
    for (const auto& c : cases) {
        const LingoValue result = open(c.mode, c.name);
        EXPECT_EQ(result.kind(), ValueKind::Integer) << c.mode << " " << c.name;
        EXPECT_EQ(toInteger(result), -43);
    }
    // Without a save folder there is nowhere to write, so even an ordinary name fails with the
    // same number.
    session().saveFolder.clear();
    EXPECT_EQ(toInteger(open("write", "x.txt")), -43);
}

// Names Windows opens as devices in any folder, or changes by dropping a trailing dot or space,
// are refused on every system, even when a file of that name exists.
TEST_F(FileXObjectTest, DeviceNamesAndTrailingDotsOrSpacesGiveMinus43) {
    // Both files exist, so the two reads below can only fail because of their names and not
    // because nothing is there.
    saveFolder_.write("aux.ini", "[s]\r\nk=v\r\n");
    dataFolder_.write("LPT1", "printer");
    const struct {
        const char* mode;
        const char* name;
    } cases[] = {
        {"read", "LPT1"},         {"read", "aux.ini"},   {"write", "CON"},   {"append", "Com1.dat"},
        {"write", "C:\\nul.txt"}, {"write", "con .txt"}, {"write", "name."}, {"write", "name "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.name);
        const LingoValue result = open(c.mode, c.name);
        EXPECT_EQ(result.kind(), ValueKind::Integer);
        EXPECT_EQ(toInteger(result), -43);
        // The log quotes the name as the caller gave it, folder part included, as in "C:\nul.txt".
        EXPECT_NE(log_.text().find(std::string("[lingo] bestandsnaam \"") + c.name + "\" geweigerd\n"),
                  std::string::npos);
    }
    // Both spellings are looked for: "name." might be created as such, or as "name" once the
    // system drops the dot.
    for (const char* made : {"CON", "Com1.dat", "nul.txt", "con .txt", "name", "name.", "name "})
        EXPECT_FALSE(std::filesystem::exists(joinPath(saveFolder_.path(), made))) << made;
}

TEST_F(FileXObjectTest, WriteAndAppendWriteBytesUntranslated) {
    LingoValue file = open("write", "out.txt");
    // The expected eight bytes are four from this text, one zero, one from 0x141, which keeps its
    // low byte 0x41 ("A"), and two from the number 12 written as text. The call without arguments
    // adds nothing.
    call(file, "mWriteString", {text("a\r\nb")});
    call(file, "mWriteChar", {integer(0)});
    call(file, "mWriteChar", {integer(0x141)});
    call(file, "mWriteString", {integer(12)});
    call(file, "mWriteString", {});
    call(file, "mDispose");
    EXPECT_EQ(savedFile("out.txt"), std::string("a\r\nb\0A12", 8));

    // Another case of the name reaches the same file, so the "+" becomes its ninth byte and no
    // second file is made.
    file = open("append", "OUT.TXT");
    call(file, "mWriteString", {text("+")});
    call(file, "mdispose");
    EXPECT_EQ(savedFile("out.txt"), std::string("a\r\nb\0A12+", 9));

    // Opening for write and closing without a single write still replaces the file, here by an
    // empty one.
    file = open("write", "out.txt");
    call(file, "mdispose");
    EXPECT_EQ(savedFile("out.txt"), "");
}

TEST_F(FileXObjectTest, WritesNeverLeaveTheSaveFolder) {
    const std::string gameCopy = dataFolder_.write("SCORES.TXT", "game");
    // Only the part after the last separator or drive colon counts, so all three names mean
    // SCORES.TXT in the save folder. Each pass starts the file anew, which leaves "saved" once and
    // not three times.
    for (const char* name : {"..\\..\\SCORES.TXT", "/tmp/SCORES.TXT", "C:SCORES.TXT"}) {
        const LingoValue file = open("write", name);
        ASSERT_EQ(file.kind(), ValueKind::XObject) << name;
        call(file, "mWriteString", {text("saved")});
        call(file, "mdispose");
    }
    EXPECT_EQ(savedFile("SCORES.TXT"), "saved");
    const auto untouched = readWholeFile(gameCopy);
    EXPECT_EQ(std::string(untouched->begin(), untouched->end()), "game");
}

TEST_F(FileXObjectTest, AppendingToAGameFolderFileStartsFromItsContents) {
    const std::string gameCopy = dataFolder_.write("LOG.TXT", "game;");
    // The save folder has no such file yet, so append begins with the game's bytes and adds to
    // them in a save folder copy. From then on that copy is the one read.
    LingoValue file = open("append", "log.txt");
    call(file, "mWriteString", {text("more;")});
    call(file, "mdispose");
    EXPECT_EQ(savedFile("log.txt"), "game;more;");
    EXPECT_EQ(plainText(call(open("read", "LOG.TXT"), "mReadFile")), "game;more;");
    const auto untouched = readWholeFile(gameCopy);
    EXPECT_EQ(std::string(untouched->begin(), untouched->end()), "game;");
}

// A user name outside ASCII (here "Bjørn") ends up in the save folder's path on Windows.
TEST_F(FileXObjectTest, ASaveFolderWithANonAsciiNameIsWrittenAndRead) {
    // The bytes C3 B8 are the UTF-8 form of the letter, so the folder path is UTF-8 text.
    const std::string folder = joinPath(saveFolder_.path(), "Bj\xC3\xB8rn");
    ASSERT_TRUE(platform::createFolder(folder));
    session().saveFolder = folder;

    const LingoValue writer = open("write", "notes.txt");
    ASSERT_EQ(writer.kind(), ValueKind::XObject);
    call(writer, "mWriteString", {text("hej")});
    call(writer, "mdispose");
    const LingoValue appender = open("append", "notes.txt");
    ASSERT_EQ(appender.kind(), ValueKind::XObject);
    call(appender, "mWriteString", {text("!")});
    call(appender, "mdispose");
    EXPECT_EQ(plainText(call(open("read", "NOTES.TXT"), "mReadFile")), "hej!");

    // The INI module reaches its files by its own calls, so the same folder is tried through it
    // too. The value has to come back byte for byte.
    const LingoValue ini = createXObject("INI");
    EXPECT_EQ(toInteger(call(ini, "mWritePrivateProfileString",
                             {text("Saved games"), text("GAME1"), text("Bj\xC3\xB8rn"), text("TRALUM.INI")})),
              1);
    EXPECT_EQ(plainText(call(ini, "mGetPrivateProfileString",
                             {text("Saved games"), text("GAME1"), text(""), integer(0), text("tralum.ini")})),
              "Bj\xC3\xB8rn");
}

TEST_F(FileXObjectTest, AFileWrittenAnewTakesThePlaceOfTheOldOneWhenClosed) {
    saveFolder_.write("SCORES.TXT", "old");
    const LingoValue writer = open("write", "scores.txt");
    call(writer, "mWriteString", {text("new")});
    // While the writer is open the old contents stay visible under the name. Only mdispose puts
    // the new ones there.
    EXPECT_EQ(savedFile("SCORES.TXT"), "old");
    call(writer, "mdispose");
    EXPECT_EQ(savedFile("SCORES.TXT"), "new");
    // The folder listing shows that no helper file stays behind and that the old spelling of the
    // name is kept.
    EXPECT_EQ(platform::listFolder(saveFolder_.path()), std::vector<std::string>{"SCORES.TXT"});
}

// A full disk in the middle of a write must not cost the file that was there.
TEST_F(FileXObjectTest, AWriteThatFailsPartWayKeepsTheOldFile) {
    if (!canLimitFileSize) GTEST_SKIP() << "no file size limit on this system";
    saveFolder_.write("SCORES.TXT", "old scores");
    // The write of 8192 bytes cannot fit in the limit of 1024. The lambda gives false only when
    // opening fails, so a true result means the write was really tried.
    const std::optional<bool> opened = runWithFileSizeLimit(1024, [&] {
        const LingoValue file = open("write", "scores.txt");
        if (file.kind() != ValueKind::XObject) return false;
        call(file, "mWriteString", {text(std::string(8192, 'x'))});
        call(file, "mdispose");
        return true;
    });
    ASSERT_EQ(opened, std::optional<bool>(true));
    EXPECT_EQ(savedFile("SCORES.TXT"), "old scores");
    EXPECT_EQ(platform::listFolder(saveFolder_.path()), std::vector<std::string>{"SCORES.TXT"});
}

TEST_F(FileXObjectTest, ReadingAWriteFileAndWritingAReadFileDoNothing) {
    dataFolder_.write("in.txt", "in");
    const LingoValue reader = open("read", "in.txt");
    // Ignored writes do not move the read position either, since mReadFile still gives the whole
    // file, and they make no copy in the save folder.
    call(reader, "mWriteString", {text("x")});
    call(reader, "mWriteChar", {integer(65)});
    EXPECT_EQ(plainText(call(reader, "mReadFile")), "in");
    EXPECT_EQ(savedFile("in.txt"), "<missing>");

    const LingoValue writer = open("write", "w.txt");
    // A writer answers reads as a file at its end does, with an empty string and 0.
    EXPECT_EQ(plainText(call(writer, "mReadLine")), "");
    EXPECT_EQ(toInteger(call(writer, "mReadChar")), 0);
}

TEST_F(FileXObjectTest, ADisposedFileAnswersNothingButMnewAndMdispose) {
    dataFolder_.write("in.txt", "in");
    const LingoValue file = open("read", "in.txt");
    call(file, "mdispose");
    // Void sets a disposed file apart from one read to its end, which would give an empty string.
    // The refused method is named in the log.
    EXPECT_TRUE(call(file, "mReadFile").isVoid());
    EXPECT_NE(log_.text().find("XObject-methode mReadFile niet ondersteund (soort 2)"), std::string::npos);
    // The disposed object itself can serve as a factory again and open a new file.
    EXPECT_EQ(call(file, "mNew", {text("read"), text("in.txt")}).kind(), ValueKind::XObject);
}

}  // namespace
}  // namespace tovrank::xobjecttest
