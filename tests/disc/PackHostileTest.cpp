// Broken and hostile pack tables built byte by byte: they must load as no pack or read as missing
// files, without crashing, allocating without limit, or naming files outside the base folder.
#include "disc/Pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Files.h"
#include "disc/DiscLayer.h"
#include "disc/DiscTestImages.h"
#include "disc/PackTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

using Bytes8 = std::vector<uint8_t>;
using testing::putLE;

// The pack's names are placed under this folder while the file carrying the pack lies in a
// temporary folder, so the tests ask for paths here and get their answers from the pack's table.
constexpr const char* base = "C:\\Game";

// One table entry before it is turned into bytes. Nothing is checked here, so a test can state
// sizes and offsets that do not fit the data. In these tests method 0 is stored and 1 is raw
// DEFLATE.
struct RawEntry {
    std::string name;
    // Counted from the start of the program file, which equals an index into `HostilePack::data`
    // because the data is written first.
    uint64_t dataOffset = 0;
    uint32_t storedSize = 0;
    uint32_t originalSize = 0;
    uint8_t method = 0;
};

// Layout: 2 bytes of name length, the name without a terminator, 8 bytes of offset, 4 and 4 bytes
// of sizes, 1 byte of method. That is 19 bytes plus the name, so "a.txt" takes 24.
Bytes8 entryBytes(const RawEntry& entry) {
    Bytes8 out;
    putLE(out, entry.name.size(), 2);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    putLE(out, entry.dataOffset, 8);
    putLE(out, entry.storedSize, 4);
    putLE(out, entry.originalSize, 4);
    out.push_back(entry.method);
    return out;
}

// A program file: `data` from offset 0, then the table (count, entries, `tableTail`) and the trailer.
struct HostilePack {
    // Filled with one letter so that a stored entry anywhere within these 64 bytes reads back as a
    // run of 'x', whatever its offset.
    Bytes8 data = Bytes8(64, 'x');
    std::optional<int32_t> count;  // default: the number of entries
    std::vector<RawEntry> entries;
    Bytes8 tableTail;
    std::string magic = "QZPACK01";
    std::optional<uint64_t> tableOffset;  // default: where the table starts

    // Changes nothing in the pack, so a damage function may call it to learn the file size before
    // it sets `tableOffset`. The trailer's offset takes 8 bytes whatever its value, so that size
    // still holds afterwards.
    Bytes8 bytes() const {
        Bytes8 out = data;
        const uint64_t table = out.size();
        putLE(out, uint32_t(count.value_or(int32_t(entries.size()))), 4);
        for (const RawEntry& entry : entries) {
            Bytes8 raw = entryBytes(entry);
            out.insert(out.end(), raw.begin(), raw.end());
        }
        // The tail follows the entries but is not part of the default count; a test that wants it
        // read as an entry has to raise `count`.
        out.insert(out.end(), tableTail.begin(), tableTail.end());
        // The trailer is 16 bytes: 8 of magic, then 8 of table offset. The offsets in the cases
        // below are worked out from that size.
        out.insert(out.end(), magic.begin(), magic.end());
        putLE(out, tableOffset.value_or(table), 8);
        return out;
    }
};

class PackHostileTest : public ::testing::Test {
  protected:
    // The loaded pack outlives a test object, and a second load keeps the first pack, so it is
    // cleared on both sides of each test.
    void SetUp() override { resetDiscLayer(); }
    void TearDown() override { resetDiscLayer(); }
    // Writes the same file again on every call. A caller that loads twice must reset the layer in
    // between, or the earlier pack stays in place.
    bool load(const HostilePack& pack) {
        const std::string path = temp.path() + "/program.exe";
        testing::writeBytes(path, pack.bytes());
        return loadProgramPackFrom(path, base);
    }
    TempFolder temp;
};

std::string inBase(const std::string& name) {
    return std::string(base) + "\\" + name;
}

TEST_F(PackHostileTest, BrokenTablesLoadNoPack) {
    const RawEntry good{"a.txt", 0, 4, 4, 0};
    struct Case {
        const char* name;
        std::function<void(HostilePack&)> damage;
    };
    // With the one good entry the file is 64 + 4 + 24 + 16 = 108 bytes and the table starts at 64.
    // Size minus 16 is 92, a table of no bytes; size minus 19 is 89, leaving 3 bytes where the
    // count needs 4. An offset of 2^64 - 5 wraps round as soon as the 16 trailer bytes are added
    // to it.
    const Case cases[] = {
        {"no magic", [](HostilePack& p) { p.magic = "QZPACK02"; }},
        {"table offset at the trailer", [](HostilePack& p) { p.tableOffset = p.bytes().size() - 16; }},
        {"table offset past the end", [](HostilePack& p) { p.tableOffset = 1ull << 40; }},
        {"table offset near 2^64", [](HostilePack& p) { p.tableOffset = ~0ull - 4; }},
        {"table shorter than 4 bytes", [](HostilePack& p) { p.tableOffset = p.bytes().size() - 19; }},
        {"count zero", [](HostilePack& p) { p.count = 0; }},
        {"negative count", [](HostilePack& p) { p.count = int32_t(0x80000000u); }},
        {"only entry cut short",
         [&good](HostilePack& p) {
             // The good entry goes and the count is forced to 1, so the table promises an entry
             // and has nothing but the tail to read it from.
             p.entries.clear();
             p.count = 1;
             Bytes8 raw = entryBytes(good);
             // 23 of the 24 bytes: everything but the method byte is there.
             p.tableTail.assign(raw.begin(), raw.end() - 1);
         }},
        {"name longer than the table",
         [](HostilePack& p) {
             p.entries.clear();
             p.count = 1;
             // A name length of 65535 with 38 bytes behind it; the resize to 40 includes the two
             // length bytes.
             putLE(p.tableTail, 0xFFFF, 2);
             p.tableTail.resize(40, 'n');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also needed inside the loop: if one case did load a pack, it would stay and make the
        // following cases fail too.
        resetDiscLayer();
        HostilePack pack;
        pack.entries = {good};
        // Runs after the good entry is in place, because some cases measure the whole file.
        c.damage(pack);
        EXPECT_FALSE(load(pack));
        EXPECT_FALSE(programPackLoaded());
    }
}

// The count is a claim, not a size to reserve: reading goes on until the table runs out, and the
// entries complete by then are kept.
TEST_F(PackHostileTest, CountBeyondTheTableKeepsTheWholeEntries) {
    HostilePack pack;
    pack.count = 0x7FFFFFFF;
    pack.entries = {{"a.txt", 0, 4, 4, 0}, {"b.txt", 4, 4, 4, 0}};
    // The length says 5 but three letters follow, so this entry ends inside its own name.
    pack.tableTail = {5, 0, 'c', '.', 't'};  // the start of a third entry
    ASSERT_TRUE(load(pack));
    EXPECT_EQ(*readDataFile(inBase("A.TXT")), Bytes8(4, 'x'));
    EXPECT_TRUE(dataFileExists(inBase("b.txt")));
    EXPECT_FALSE(dataFileExists(inBase("c.txt")));
}

// Loading accepts these entries and the failure comes when the data is read. A file can therefore
// exist by name and still give no bytes.
TEST_F(PackHostileTest, UnreadableEntriesReadAsMissing) {
    const Bytes8 text(300, 'z');
    const Bytes8 stream = testing::deflateRawWithZlib(text);
    const Bytes8 bomb = testing::deflateRawWithZlib(Bytes8(4 << 20, 0));  // 4 MiB of zeros in a few KiB
    HostilePack pack;
    pack.data = stream;
    const uint32_t streamSize = uint32_t(stream.size());
    pack.data.insert(pack.data.end(), bomb.begin(), bomb.end());
    // The three streams lie back to back from offset 0, so the second one starts where the first
    // ends.
    const uint32_t bombAt = streamSize;
    const uint32_t bombSize = uint32_t(bomb.size());
    Bytes8 corrupt = stream;
    // The lowest bit of a DEFLATE block marks the last block and is left alone; the next two bits
    // hold the type, and setting both gives 3.
    corrupt[0] |= 0x06;  // block type 3
    // Taken before the insert, while the size is still the position where the corrupt stream will
    // start.
    const uint32_t corruptAt = uint32_t(pack.data.size());
    pack.data.insert(pack.data.end(), corrupt.begin(), corrupt.end());
    // For "wrap.txt" the offset 2^64 - 3 plus 16 wraps to 13, which looks like an end inside the
    // file unless the range is checked without overflow. The 299 and 301 cases sit one byte either
    // side of the true 300.
    pack.entries = {
        {"good.txt", 0, streamSize, 300, 1},
        {"overlap.txt", 0, 100, 100, 0},  // overlaps another entry's data: fine
        {"past-end.txt", 1 << 30, 4, 4, 0},
        {"huge.txt", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0},
        {"wrap.txt", ~0ull - 2, 16, 16, 0},
        {"short.txt", 0, streamSize, 299, 1},  // inflates past its stated size
        {"long.txt", 0, streamSize, 301, 1},   // inflates to less than its stated size
        {"truncated.txt", 0, streamSize / 2, 300, 1},
        {"corrupt.txt", corruptAt, streamSize, 300, 2},
        {"bomb.txt", bombAt, bombSize, 1000, 1},  // capped at 1000 bytes of output
        {"bomb-huge.txt", bombAt, bombSize, 0xFFFFFFFF, 1},
    };
    ASSERT_TRUE(load(pack));
    EXPECT_EQ(*readDataFile(inBase("good.txt")), text);
    // Stored, so these are the first 100 raw bytes of the data area and not text; just the length
    // is compared.
    EXPECT_EQ(readDataFile(inBase("overlap.txt"))->size(), 100u);
    for (const char* name : {"past-end.txt", "huge.txt", "wrap.txt", "short.txt", "long.txt", "truncated.txt",
                             "corrupt.txt", "bomb.txt"}) {
        EXPECT_TRUE(dataFileExists(inBase(name))) << name;
        EXPECT_FALSE(readDataFile(inBase(name))) << name;
        // With no bytes to copy, the caller gets its own path back unchanged.
        EXPECT_EQ(materializeDataFile(inBase(name)), inBase(name)) << name;
    }
    // Larger than it should be, but the output only grows as far as the stream really goes.
    EXPECT_EQ(readDataFile(inBase("bomb-huge.txt")), std::nullopt);
}

TEST_F(PackHostileTest, NamesThatCouldLeaveTheBaseFolderAreIgnored) {
    // Has to exist before the first `materializeDataFile`, so that a wrongly accepted name would
    // leave its copy in a folder this test can search.
    testing::ScopedTempFolder tempRoot;
    HostilePack pack;
    // Besides climbing and absolute names, the list has forms with an empty or "." part.
    // "sub\..\..\escape.txt" goes down one folder and up two, ending beside the base folder;
    // "C:drive.txt" is relative to a drive's current folder on Windows.
    const char* unsafe[] = {"..\\escape.txt",
                            "sub\\..\\..\\escape.txt",
                            "a/../../escape.txt",
                            "\\abs.txt",
                            "/abs.txt",
                            "C:\\drive.txt",
                            "C:drive.txt",
                            ".",
                            "sub\\\\x.txt",
                            "sub\\",
                            ""};
    for (const char* name : unsafe)
        pack.entries.push_back({name, 0, 4, 4, 0});
    // One acceptable entry makes the load succeed and shows that a refused name does not take the
    // rest of the table with it.
    pack.entries.push_back({"sub\\safe.txt", 0, 4, 4, 0});
    ASSERT_TRUE(load(pack));
    EXPECT_TRUE(findPackEntry(inBase("sub\\safe.txt")));
    for (const char* name : unsafe) {
        EXPECT_FALSE(findPackEntry(inBase(name))) << name;
        // The returned path is of no interest here; the search of the temporary folder below looks
        // for what the call may have written.
        materializeDataFile(inBase(name));
    }
    // Only the copy folder itself may have appeared in the temporary folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tempRoot.path())) {
        ADD_FAILURE() << "written: " << entry.path();
    }
    // Comes after the search because it does write a file. The copy is named by the last part
    // alone: "sub" is dropped.
    const std::string copy = materializeDataFile(inBase("SUB/safe.txt"));
    EXPECT_EQ(copy, joinPath(packCopyFolder(), "safe.txt"));
}

// Packs made by other tools may separate folders with "/": such entries are found like any other.
TEST_F(PackHostileTest, EntriesWithForwardSlashesAreFound) {
    HostilePack pack;
    pack.entries.push_back({"Video/Intro.bin", 0, 4, 4, 0});
    pack.entries.push_back({"a/b/c.txt", 4, 4, 4, 0});
    ASSERT_TRUE(load(pack));
    // Entry name and requested path are brought to the same form, so separators and letter case
    // may differ on both sides.
    for (const char* path :
         {"C:\\Game\\Video\\Intro.bin", "C:/Game/video/INTRO.BIN", "C:\\Game\\a/b\\c.txt"}) {
        EXPECT_TRUE(findPackEntry(path)) << path;
        EXPECT_EQ(readPackedFile(path), std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(4, 'x')))
            << path;
    }
}

// A name Windows would open as a device (and a copy to the temporary folder would write to it), or
// one whose trailing dot or space Windows drops, is left out on every system.
TEST_F(PackHostileTest, DeviceNamesAndTrailingDotsOrSpacesAreIgnored) {
    testing::ScopedTempFolder tempRoot;
    HostilePack pack;
    // Covers a device name with an extension, bare, inside a folder, with a space before the dot
    // and with two extensions. In "sub.\x.txt" the folder part has the trailing dot, so every part
    // of a name counts, not just the last.
    const char* refused[] = {"nul.txt",  "CON",   "sub\\Com1.dat", "aux .ini",
                             "lpt9.x.y", "name.", "name ",         "sub.\\x.txt"};
    for (const char* name : refused)
        pack.entries.push_back({name, 0, 4, 4, 0});
    // Starts with the letters of a device name but is not one: a comparison by prefix would refuse
    // it wrongly.
    pack.entries.push_back({"null.txt", 0, 4, 4, 0});
    // Set up before the load, since the messages checked below include the one that the load
    // writes.
    LogCapture log;
    ASSERT_TRUE(load(pack));
    EXPECT_TRUE(findPackEntry(inBase("null.txt")));
    for (const char* name : refused) {
        EXPECT_FALSE(findPackEntry(inBase(name))) << name;
        EXPECT_EQ(materializeDataFile(inBase(name)), inBase(name)) << name;
        // The message quotes the name as spelled in the table, together with the path of the
        // program file.
        EXPECT_NE(log.text().find(std::string("[disc] naam \"") + name + "\" in " + temp.path() +
                                  "/program.exe overgeslagen\n"),
                  std::string::npos)
            << name;
    }
    // The table holds nine entries; the eight refused ones are not counted.
    EXPECT_NE(log.text().find("[pack] 1 bestanden in de exe\n"), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tempRoot.path())) {
        ADD_FAILURE() << "written: " << entry.path();
    }
}

}  // namespace
}  // namespace tovrank
