// Broken and hostile images built byte by byte: nothing may be written outside the destination, and
// nothing may crash, loop or allocate without limit.
#include "disc/DiscImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disc/DiscTestImages.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

namespace fs = std::filesystem;
using testing::ImageBytes;
using testing::IsoBuilder;
using testing::IsoRecord;
using testing::portablePath;

constexpr uint32_t rootSector = IsoBuilder::firstSector;

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class HostileImageTest : public ::testing::Test {
  protected:
    // Unpacks the image into temp/a/b/data, so that a name climbing up would land in a folder the
    // test can see.
    bool extract(const ImageBytes& image) {
        imagePath = temp.path() + "/hostile.iso";
        testing::writeBytes(imagePath, image);
        dest = temp.path() + "/a/b/data";
        return extractDiscImage(imagePath, dest);
    }
    // Only the image and the destination folder's chain exist outside the destination.
    void expectNothingOutsideDest() {
        std::vector<std::string> outside;
        for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
            std::string name = fs::relative(entry.path(), temp.path()).generic_string();
            if (name != "hostile.iso" && name != "a" && name != "a/b" && !name.starts_with("a/b/data")) {
                outside.push_back(name);
            }
        }
        EXPECT_TRUE(outside.empty()) << outside.front();
    }

    TempFolder temp;
    std::string imagePath, dest;
};

TEST_F(HostileImageTest, NamesThatWouldLeaveTheFolderAreSkipped) {
    IsoBuilder iso(rootSector, 2048);
    uint32_t content = rootSector + 1;
    std::vector<std::string> unsafeNames = {
        "..;1",         "...;1",  ".;1",     ";1",    "../ESCAPE;1",
        "..\\ESCAPE;1", "/ABS;1", "SUB/X;1", "C:X;1", std::string("N\0L;1", 5)};
    std::vector<IsoRecord> records;
    for (const std::string& name : unsafeNames)
        records.push_back({name, content, 5, false});
    records.push_back({"..", content, 2048, true});  // a directory named like the parent
    records.push_back({"GOOD.TXT;1", content, 5, false});
    ASSERT_EQ(iso.addDirectory(rootSector, rootSector, records), rootSector);
    ASSERT_EQ(iso.addSector({'h', 'e', 'l', 'l', 'o'}), content);

    LogCapture log;
    EXPECT_TRUE(extract(iso.build()));
    EXPECT_EQ(entriesOf(dest), std::vector<std::string>{"GOOD.TXT"});
    expectNothingOutsideDest();
    // Records are unpacked into the folder that becomes the destination when complete.
    EXPECT_NE(log.text().find("[disc] naam \"../ESCAPE;1\" in " + dest + ".partial overgeslagen\n"),
              std::string::npos);
    EXPECT_NE(log.text().find("[disc] naam \"N?L;1\""), std::string::npos);
    size_t skipped = 0;
    for (size_t at = log.text().find("overgeslagen"); at != std::string::npos;
         at = log.text().find("overgeslagen", at + 1)) {
        ++skipped;
    }
    EXPECT_EQ(skipped, unsafeNames.size() + 1);
}

// Names Windows would open as a device or change: refused on every system, files and folders alike.
TEST_F(HostileImageTest, DeviceNamesAndTrailingDotsOrSpacesAreSkipped) {
    IsoBuilder iso(rootSector, 2048);
    const uint32_t content = rootSector + 1;
    const std::vector<std::string> refusedFiles = {"CON;1",   "con.txt;1", "Com1.DAT;1", "AUX .INI;1",
                                                   "LPT1.;1", "NAME..;1",  "NAME ;1",    "SPACE .;1"};
    std::vector<IsoRecord> records;
    for (const std::string& name : refusedFiles)
        records.push_back({name, content, 5, false});
    records.push_back({"NUL", content, 2048, true});
    records.push_back({"DIR..", content, 2048, true});    // one dot goes, one stays
    records.push_back({"README.;1", content, 5, false});  // one trailing dot is the ISO form: README
    ASSERT_EQ(iso.addDirectory(rootSector, rootSector, records), rootSector);
    ASSERT_EQ(iso.addSector({'h', 'e', 'l', 'l', 'o'}), content);

    LogCapture log;
    EXPECT_TRUE(extract(iso.build()));
    EXPECT_EQ(entriesOf(dest), std::vector<std::string>{"README"});
    // The folder being filled is named: the destination gets its name only when complete.
    const std::string folder = dest + ".partial";
    EXPECT_NE(log.text().find("[disc] naam \"CON;1\" in " + folder + " overgeslagen\n"), std::string::npos);
    EXPECT_NE(log.text().find("[disc] naam \"NAME..;1\" in " + folder + " overgeslagen\n"),
              std::string::npos);
    EXPECT_NE(log.text().find("[disc] naam \"NUL\" in " + folder + " overgeslagen\n"), std::string::npos);
    expectNothingOutsideDest();
}

// A small game disc: the main movie and one more file.
ImageBytes gameDisc(const std::string& secondName, uint32_t secondExtent) {
    IsoBuilder iso(rootSector, 2048);
    const uint32_t movie = rootSector + 1;
    iso.addDirectory(rootSector, rootSector,
                     {{"TRALUM.DXR;1", movie, 5, false}, {secondName, secondExtent, 5, false}});
    iso.addSector({'m', 'o', 'v', 'i', 'e'});
    return iso.build();
}

TEST_F(HostileImageTest, AnUnpackBrokenPartWayLeavesNoDataFolder) {
    LogCapture log;
    // The second file lies past the end of the image: its copy fails after the movie was written.
    EXPECT_FALSE(extract(gameDisc("BROKEN.TXT;1", 5000)));
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(dest + ".partial"));
    expectNothingOutsideDest();

    EXPECT_TRUE(extract(gameDisc("GOOD.TXT;1", rootSector + 1)));
    EXPECT_EQ(entriesOf(dest), (std::vector<std::string>{"GOOD.TXT", "TRALUM.DXR"}));
    EXPECT_FALSE(fs::exists(dest + ".partial"));
}

TEST_F(HostileImageTest, ALeftoverOfAnInterruptedUnpackIsRedoneNotUsed) {
    // What an unpack stopped by a crash or power loss leaves: the movie and a stale file.
    temp.write("a/b/data.partial/Tralum.dxr", "half");
    temp.write("a/b/data.partial/STALE.TXT", "old");
    LogCapture log;
    EXPECT_TRUE(extract(gameDisc("GOOD.TXT;1", rootSector + 1)));
    EXPECT_EQ(entriesOf(dest), (std::vector<std::string>{"GOOD.TXT", "TRALUM.DXR"}));
    EXPECT_FALSE(fs::exists(dest + ".partial"));
    // The log names the destination, not the folder being filled.
    EXPECT_NE(log.text().find(" naar " + dest + " ...\n"), std::string::npos);

    // A complete unpack stays as it is when a later image cannot be read, and is replaced whole by
    // a later one that can.
    temp.write("a/b/data/EXTRA.TXT", "mine");
    IsoBuilder noRoot(rootSector, 2048);
    EXPECT_FALSE(extract(noRoot.build()));
    EXPECT_EQ(entriesOf(dest), (std::vector<std::string>{"EXTRA.TXT", "GOOD.TXT", "TRALUM.DXR"}));
    EXPECT_TRUE(extract(gameDisc("OTHER.TXT;1", rootSector + 1)));
    EXPECT_EQ(entriesOf(dest), (std::vector<std::string>{"OTHER.TXT", "TRALUM.DXR"}));
}

TEST_F(HostileImageTest, DirectoriesPointingBackAreReadOnce) {
    IsoBuilder iso(rootSector, 2048);
    uint32_t sub = rootSector + 1;
    // The root lists itself and its child; the child lists the root and itself.
    iso.addDirectory(rootSector, rootSector,
                     {{"SELF", rootSector, 2048, true}, {"SUB", sub, 2048, true}, {"TWIN", sub, 2048, true}});
    iso.addDirectory(
        sub, rootSector,
        {{"UP", rootSector, 2048, true}, {"AGAIN", sub, 2048, true}, {"F.TXT;1", sub, 3, false}});
    LogCapture log;
    EXPECT_TRUE(extract(iso.build()));
    // Skipped directories are not even created.
    EXPECT_EQ(entriesOf(dest), (std::vector<std::string>{"SUB", "SUB/F.TXT"}));
    EXPECT_NE(portablePath(log.text())
                  .find(portablePath("[disc] map " + dest +
                                     ".partial/SELF op sector 17 al gelezen, overgeslagen\n")),
              std::string::npos);
    expectNothingOutsideDest();
}

TEST_F(HostileImageTest, DataBeyondTheImageFails) {
    struct Case {
        const char* what;
        IsoRecord record;
        bool logsBudget;
    };
    for (const Case& c : {
             Case{"file extent past the end", {"FAR.TXT;1", 5000, 10, false}, false},
             Case{"file longer than the image can hold", {"HUGE.TXT;1", rootSector, 0xFFFFFFFF, false}, true},
             Case{"directory extent past the end", {"FAR", 90000, 2048, true}, false},
             Case{"directory of 4 GiB", {"BIG", rootSector + 1, 0xFFFFFFFF, true}, false},
         }) {
        SCOPED_TRACE(c.what);
        IsoBuilder iso(rootSector, 2048);
        iso.addDirectory(rootSector, rootSector, {c.record});
        iso.addDirectory(rootSector + 1, rootSector, {});
        LogCapture log;
        EXPECT_FALSE(extract(iso.build()));
        EXPECT_EQ(log.text().find("meer data dan de image bevat") != std::string::npos, c.logsBudget);
        expectNothingOutsideDest();
    }
}

TEST_F(HostileImageTest, ManyCopiesOfOneFileStopAtTwiceTheImageSize) {
    IsoBuilder iso(rootSector, 4096);
    uint32_t content = rootSector + 2;
    std::vector<IsoRecord> records;
    for (int i = 0; i < 60; ++i)
        records.push_back({"C" + std::to_string(i) + ";1", content, 20 * 2048, false});
    // Two sectors of records; the first sector is only partly filled by the builder.
    ImageBytes directory;
    for (const IsoRecord& record : records) {
        ImageBytes bytes = testing::directoryRecord(record);
        if (directory.size() % 2048 + bytes.size() > 2048)
            directory.resize((directory.size() / 2048 + 1) * 2048);
        directory.insert(directory.end(), bytes.begin(), bytes.end());
    }
    ASSERT_EQ(iso.addSector(directory), rootSector);
    ASSERT_EQ(iso.addSector(ImageBytes(20 * 2048, 0x42)), content);
    LogCapture log;
    EXPECT_FALSE(extract(iso.build()));
    // The image has 39 sectors, so at most 78 sectors of files: three copies of 20 sectors, and the
    // fourth is refused. The failed unpack leaves nothing behind.
    EXPECT_NE(log.text().find("C3: meer data dan de image bevat"), std::string::npos);
    EXPECT_EQ(log.text().find("C2: meer data"), std::string::npos);
    EXPECT_FALSE(fs::exists(dest));
    expectNothingOutsideDest();
}

TEST_F(HostileImageTest, MalformedRecordsEndTheDirectory) {
    struct Case {
        const char* what;
        ImageBytes tail;  // bytes after one good record, up to the end of the directory sector
    };
    ImageBytes nameTooLong = testing::directoryRecord({"X.TXT;1", rootSector, 1, false});
    nameTooLong[32] = 200;  // the name would reach past the record
    ImageBytes pastSector(40, 0);
    pastSector[0] = 250;  // record reaching past the directory's data
    ImageBytes tooShort(40, 0);
    tooShort[0] = 10;  // shorter than a record's fixed part
    for (const Case& c : {Case{"name past the record", nameTooLong}, Case{"record past the data", pastSector},
                          Case{"record shorter than its header", tooShort}}) {
        SCOPED_TRACE(c.what);
        ImageBytes directory = testing::directoryRecord({"GOOD.TXT;1", rootSector, 4, false});
        directory.resize(2048 - c.tail.size(), 0xFF);
        directory.insert(directory.end(), c.tail.begin(), c.tail.end());
        // A 0xFF run after the good record would read as a record of 255 bytes; keep it a zero gap instead.
        std::fill(directory.begin() + ptrdiff_t(testing::directoryRecord({"GOOD.TXT;1"}).size()),
                  directory.end() - ptrdiff_t(c.tail.size()), 0);
        IsoBuilder iso(rootSector, 2048);
        iso.addSector(directory);
        std::error_code ignored;
        fs::remove_all(temp.path() + "/a", ignored);
        LogCapture log;
        EXPECT_TRUE(extract(iso.build()));
        EXPECT_EQ(entriesOf(dest), std::vector<std::string>{"GOOD.TXT"});
    }
}

TEST_F(HostileImageTest, DeepChainsStopBelowEightLevels) {
    IsoBuilder iso(rootSector, 2048);
    constexpr int levels = 12;
    for (int level = 0; level < levels; ++level) {
        uint32_t self = rootSector + uint32_t(level);
        std::vector<IsoRecord> records = {{"L" + std::to_string(level) + ".TXT;1", self, 1, false}};
        if (level + 1 < levels) records.push_back({"D", self + 1, 2048, true});
        iso.addDirectory(self, level == 0 ? self : self - 1, records);
    }
    LogCapture log;
    EXPECT_TRUE(extract(iso.build()));
    EXPECT_TRUE(fs::exists(dest + "/D/D/D/D/D/D/D/D/L8.TXT"));
    EXPECT_FALSE(fs::exists(dest + "/D/D/D/D/D/D/D/D/D"));
}

TEST_F(HostileImageTest, TruncatedRawImageFails) {
    IsoBuilder iso(rootSector, 2048);
    iso.addDirectory(rootSector, rootSector, {{"A.TXT;1", rootSector + 1, 3000, false}});
    iso.addSector(ImageBytes(4096, 0x33));
    ImageBytes raw = testing::rawImageOf(iso.build(), 1);
    raw.resize(raw.size() - 2352 + 100);  // the file's last sector is cut short
    LogCapture log;
    EXPECT_FALSE(extract(raw));
}

}  // namespace
}  // namespace tovrank
