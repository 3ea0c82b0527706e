/*
 * Checks how a movie is loaded from its container: configuration, member records, cast libraries
 * inside and outside the file, member lookup and the script loader hook. Most tests describe a
 * movie with MovieBuilder, load it from memory and compare the resulting Movie. Tests of external
 * casts write real files to a TempFolder, because the loader has to find them beside the movie,
 * and a few tests assemble a container by hand for layouts the builder cannot produce. The script
 * loader is global state, so the test that registers one also removes it.
 */
#include "moviefiles/Movie.h"

#include <gtest/gtest.h>

#include "moviefiles/MovieFixtures.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

using testing::allFileShapes;
using testing::appendBE16;
using testing::FileShape;
using testing::MovieBuilder;
using testing::TestCastListEntry;
using testing::TestMember;

// Makes 17 bytes: five big-endian words for the shape type and rectangle fill bytes 0 to 9, then
// come the single bytes, with the colours at 12 and 13, the fill at 14 and the line size at 15.
std::vector<uint8_t> shapeData() {
    std::vector<uint8_t> data;
    for (uint16_t word : {uint16_t(2), uint16_t(10), uint16_t(20), uint16_t(110), uint16_t(220)})
        appendBE16(data, word);
    data.insert(data.end(), {0, 0, 35, 36, 1, 3, 0});  // 10-11 unread, colours, fill, line size
    return data;
}

// Negative coordinates pass through the unsigned cast as two's complement: -5 becomes the bytes FF
// FB, which the reader has to turn back into -5.
std::vector<uint8_t> rectData(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    std::vector<uint8_t> data;
    for (int16_t word : {top, left, bottom, right})
        appendBE16(data, uint16_t(word));
    return data;
}

// The leading :: is needed: inside tovrank a plain testing means tovrank::testing, the fixtures,
// and not GoogleTest's namespace.
class MovieLayouts : public ::testing::TestWithParam<FileShape> {};

TEST_P(MovieLayouts, ReadsConfigurationAndMemberRecords) {
    MovieBuilder builder(GetParam());
    // In field order: width, height, first member, stage colour, tempo, palette and palette cast
    // library. Every value differs from its default, so a field that is not read shows up, and the
    // palette is negative to check the sign.
    builder.config = {512, 342, 3, 201, 20, -100, 2};
    builder.add(
        {MemberType::bitmap, "Achtergrond", "pics\\achter.bmp", std::vector<uint8_t>(28, 7), 0x10, 4});
    // The gap sits between real members to show that an empty slot still counts: the shape after
    // it has to land at index 2, not 1.
    builder.addEmptySlot();
    builder.add({MemberType::shape, "Vlak", std::nullopt, shapeData()});
    builder.add({MemberType::script, "", std::nullopt, {0, 3, 0, 0}, 0, 2});
    builder.add({MemberType::filmLoop, "Lus", std::nullopt, rectData(-5, 6, 50, 66)});
    builder.add({MemberType::digitalVideo, "Film", "INTRO.AVI", rectData(0, 0, 240, 320)});
    // A type without a name of its own. 99 fits in one byte, so it survives the older layout,
    // where the type is a single byte.
    builder.add({99, "Onbekend"});
    auto movie = builder.load("games/Zwindorp/Intro.Scene.DXR");
    ASSERT_TRUE(movie);

    // Only the last extension goes, and the folders before the name go with it.
    EXPECT_EQ(movie->name, "Intro.Scene");
    EXPECT_EQ(movie->stageWidth, 512);
    EXPECT_EQ(movie->stageHeight, 342);
    EXPECT_EQ(movie->stageColor, 201u);
    EXPECT_EQ(movie->tempo, 20);
    EXPECT_EQ(movie->defaultPalette, -100);
    // The older layout does not store this value, so 0 is expected there although the builder was
    // given 2.
    EXPECT_EQ(movie->defaultPaletteCastLib, GetParam().olderLayout ? 0 : 2);

    ASSERT_EQ(movie->castLibCount(), 1);
    CastLib& cast = *movie->castLibs[0];
    EXPECT_EQ(cast.name, "Internal");
    EXPECT_EQ(cast.libNumber, 1);
    EXPECT_EQ(cast.firstMember, 3);
    ASSERT_EQ(cast.memberCount(), 7);

    // The members array is indexed by slot from 0, while member numbers start at firstMember: slot
    // 0 is member 3 here.
    const CastMember& bitmap = cast.members[0];
    EXPECT_EQ(bitmap.type, MemberType::bitmap);
    EXPECT_EQ(bitmap.name, "Achtergrond");
    ASSERT_TRUE(bitmap.fileName);
    EXPECT_EQ(*bitmap.fileName, "pics\\achter.bmp");
    EXPECT_EQ(bitmap.infoFlags, 0x10u);
    EXPECT_EQ(bitmap.infoScriptId, 4);
    EXPECT_EQ(std::vector<uint8_t>(bitmap.specificData.begin(), bitmap.specificData.end()),
              std::vector<uint8_t>(28, 7));
    EXPECT_EQ(cast.members[1].type, MemberType::empty);

    const CastMember& shape = cast.members[2];
    EXPECT_EQ(shape.shapeType, 2);
    EXPECT_EQ(shape.rectTop, 10);
    EXPECT_EQ(shape.rectLeft, 20);
    EXPECT_EQ(shape.rectBottom, 110);
    EXPECT_EQ(shape.rectRight, 220);
    EXPECT_EQ(shape.shapeForeColor, 35);
    EXPECT_EQ(shape.shapeBackColor, 36);
    EXPECT_EQ(shape.shapeFillType, 1);
    EXPECT_EQ(shape.shapeLineSize, 3);
    // No file name in the info has to stay distinct from an empty one, so the optional itself is
    // checked.
    EXPECT_FALSE(shape.fileName);

    // The script type comes from the data bytes 0, 3; the script id comes from the info header and
    // is independent of it.
    EXPECT_EQ(cast.members[3].scriptType, 3);
    EXPECT_EQ(cast.members[3].name, "");
    EXPECT_EQ(cast.members[3].infoScriptId, 2);

    const CastMember& loop = cast.members[4];
    EXPECT_EQ(loop.rectTop, -5);
    EXPECT_EQ(loop.rectLeft, 6);
    EXPECT_EQ(loop.rectBottom, 50);
    EXPECT_EQ(loop.rectRight, 66);
    EXPECT_EQ(cast.members[5].rectRight, 320);
    EXPECT_EQ(*cast.members[5].fileName, "INTRO.AVI");

    // The number of an unknown type is kept as it was read. Only its printed name falls back to
    // "empty", as it does for negative numbers.
    EXPECT_EQ(cast.members[6].type, 99);
    EXPECT_STREQ(memberTypeName(cast.members[6].type), "empty");
    EXPECT_STREQ(memberTypeName(MemberType::richText), "richText");
    EXPECT_STREQ(memberTypeName(-1), "empty");

    // Every member's chunk index names its CASt chunk.
    for (const CastMember& member : cast.members) {
        // Empty slots have no record to point to. The member of type 99 is not skipped, so its
        // index is checked too.
        if (member.type == MemberType::empty) continue;
        EXPECT_EQ(movie->file->chunks[size_t(member.chunkIndex)].fourCC, fourCC("CASt"));
    }
}

// Runs the suite once per shape. The generator turns each shape into a suffix such as RifxOlder;
// GoogleTest needs these to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllShapes, MovieLayouts, ::testing::ValuesIn(allFileShapes()),
                         [](const auto& test) { return testing::describe(test.param); });

TEST(Movie, WithoutConfigurationUsesDefaults) {
    // The empty braces make a default FileShape: big-endian container, newer layout.
    MovieBuilder builder({});
    builder.withConfig = false;
    builder.add({MemberType::field, "Tekst"});
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->stageWidth, 640);
    EXPECT_EQ(movie->stageHeight, 480);
    EXPECT_EQ(movie->tempo, 15);
    EXPECT_EQ(movie->defaultPalette, 0);
    ASSERT_EQ(movie->castLibCount(), 1);
    EXPECT_EQ(movie->castLibs[0]->firstMember, 1);
    EXPECT_EQ(movie->castLibs[0]->name, "Internal");
    // No score or label chunk was added either, so both have to come out empty rather than stop
    // the load.
    EXPECT_EQ(movie->score.frameCount(), 0);
    EXPECT_TRUE(movie->labels.empty());
}

TEST(Movie, UnreadableFileGivesNothing) {
    EXPECT_FALSE(loadMovie("/nonexistent/folder/movie.dxr"));
    TempFolder folder;
    // A file that exists but holds only 63 bytes is refused in the same way as one that cannot be
    // opened.
    EXPECT_FALSE(loadMovie(folder.write("short.dir", std::string(63, 'R'))));
}

TEST(Movie, MovieNameDropsFolderAndLastExtension) {
    // Both slash styles separate folders, even mixed in one path. In ".hidden" the only dot comes
    // first, so everything after it counts as extension and the name is empty.
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"A/B\\Start.dxr", "Start"}, {"plain", "plain"}, {"x/Intro.v2.dir", "Intro.v2"}, {".hidden", ""}};
    for (const Case& c : cases) {
        MovieBuilder builder({});
        auto movie = builder.load(c.path);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->name, c.name) << c.path;
        // The path is kept exactly as given; only the name is derived from it.
        EXPECT_EQ(movie->path, c.path);
    }
}

TEST(Movie, CastListBuildsInternalLibrariesInOrder) {
    for (const FileShape& shape : allFileShapes()) {
        MovieBuilder builder(shape);
        // Set to 5 while the list below says 9 for the first library, so the test can tell which
        // of the two sources wins.
        builder.config.firstMember = 5;
        builder.add({MemberType::bitmap, "Eerste"}, 1024);
        builder.add({MemberType::sound, "Geluid"}, 1025);
        builder.add({MemberType::field, "Tweede"}, 1025);
        // Each entry gives name, path, first member, last member and table id. An empty path makes
        // the library internal, so its members come from the cast table with that id in this same
        // file.
        builder.addChunk("MCsL",
                         testing::castListChunk({{"", "", 9, 9, 1024}, {"Geluiden", "", 0, 0, 1025}}));
        auto movie = builder.load();
        ASSERT_TRUE(movie) << describe(shape);
        ASSERT_EQ(movie->castLibCount(), 2);
        const CastLib& first = *movie->castLibs[0];
        const CastLib& second = *movie->castLibs[1];
        EXPECT_EQ(first.name, "Internal");
        EXPECT_EQ(first.firstMember, 5) << "the first library takes the configuration's first member";
        EXPECT_EQ(first.castTableId, 1024u);
        EXPECT_EQ(second.name, "Geluiden");
        EXPECT_EQ(second.libNumber, 2);
        EXPECT_EQ(second.firstMember, 1) << "a first member of 0 means 1";
        EXPECT_EQ(second.castTableId, 1025u);
        ASSERT_EQ(second.memberCount(), 2);
        EXPECT_EQ(second.members[1].name, "Tweede");
        ASSERT_TRUE(first.file);
        // Internal libraries share the one parsed file; the pointers are compared, not the
        // contents.
        EXPECT_EQ(first.file.get(), second.file.get());
    }
}

TEST(Movie, CastListWithoutRecordUsesOwnerByPosition) {
    MovieBuilder builder({});
    builder.add({MemberType::bitmap, "Eerste"}, 1024);
    builder.add({MemberType::bitmap, "Tweede"}, 1025);
    // With the last argument false the record is left out, so 7, 7 and 4444 are never written. The
    // loader has to work out the table id from the position, 1024 + 1 = 1025, and use 1 as the
    // first member.
    TestCastListEntry second{"Twee", "", 7, 7, 4444, false};
    builder.addChunk("MCsL", testing::castListChunk({{"Een", "", 1, 1, 1024}, second}));
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->castLibCount(), 2);
    EXPECT_EQ(movie->castLibs[1]->castTableId, 1025u);
    EXPECT_EQ(movie->castLibs[1]->firstMember, 1);
    EXPECT_EQ(movie->castLibs[1]->members.at(0).name, "Tweede");
}

TEST(Movie, CastListOfMoreThanEightLibrariesStopsAtEight) {
    MovieBuilder builder({});
    std::vector<TestCastListEntry> entries;
    // Ten entries with table ids 1024 to 1033, of which only the first eight may become libraries.
    // No members are added, so the file has no cast table at all.
    for (uint32_t l = 0; l < 10; ++l)
        entries.push_back({"Cast" + std::to_string(l), "", 1, 1, 1024 + l});
    builder.addChunk("MCsL", testing::castListChunk(entries));
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->castLibCount(), 8);
    EXPECT_EQ(movie->castLibs[7]->name, "Cast7");
    EXPECT_EQ(movie->castLibs[7]->memberCount(), 0) << "no cast table: an empty library";
}

TEST(Movie, ShortOrEmptyCastListFallsBackToOneLibrary) {
    MovieBuilder builder({});
    builder.add({MemberType::bitmap, "Eerste"});
    // Twelve zero bytes describe no library. The movie then has to load as if it had no list, with
    // the members of table 1024 in a single library.
    builder.addChunk("MCsL", std::vector<uint8_t>(12, 0));
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->castLibCount(), 1);
    EXPECT_EQ(movie->castLibs[0]->members.at(0).name, "Eerste");
}

// An external cast file with one member named after its file.
std::vector<uint8_t> externalCast(const std::string& memberName) {
    MovieBuilder builder({});
    builder.withConfig = false;
    builder.add({MemberType::bitmap, memberName});
    return builder.build();
}

std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(Movie, ExternalCastIsFoundWithAnyOfItsExtensions) {
    // Each round uses a fresh folder with just one cast file, so a match can only come from the
    // extension under test.
    for (const char* extension : {".cxt", ".CXT", ".cst", ".CST", ".Cxt"}) {
        TempFolder folder;
        // The file lies beside the movie. The folder C:\x in the list entry below does not exist
        // here, so the cast must be found by its name in the movie's own folder.
        folder.write(std::string("game/Gedeeld") + extension, asText(externalCast(extension)));
        MovieBuilder builder({});
        builder.add({MemberType::bitmap, "Intern"});
        builder.addChunk(
            "MCsL", testing::castListChunk({{"", "", 1, 1, 1024}, {"Gedeeld", "C:\\x\\gedeeld.cst", 3}}));
        folder.write("game/start.dxr", asText(builder.build()));
        auto movie = loadMovie(folder.path() + "/game/start.dxr");
        ASSERT_TRUE(movie);
        ASSERT_EQ(movie->castLibCount(), 2);
        const CastLib& external = *movie->castLibs[1];
        EXPECT_EQ(external.name, "Gedeeld");
        EXPECT_EQ(external.libNumber, 2);
        // The number comes from the list entry, as the external file has no configuration of its
        // own.
        EXPECT_EQ(external.firstMember, 3);
        EXPECT_EQ(external.castTableId, 1024u);
        ASSERT_EQ(external.memberCount(), 1) << extension;
        EXPECT_EQ(external.members[0].name, extension);
    }
}

TEST(Movie, ExternalCastPrefersTheEarlierExtension) {
    TempFolder folder;
    // The two extensions differ in more than case, so both files can exist side by side on a file
    // system that ignores case.
    folder.write("Gedeeld.cxt", asText(externalCast("cxt")));
    folder.write("Gedeeld.CST", asText(externalCast("CST")));
    MovieBuilder builder({});
    builder.addChunk("MCsL", testing::castListChunk({{"", "", 1, 1, 1024}, {"Gedeeld", "gedeeld.cst", 1}}));
    folder.write("start.dxr", asText(builder.build()));
    auto movie = loadMovie(folder.path() + "/start.dxr");
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->castLibs[1]->members.at(0).name, "cxt");
}

TEST(Movie, MissingExternalCastLeavesAnEmptyLibrary) {
    TempFolder folder;
    // A readable cast with the right name, but in a neighbouring folder. The entry's path leads to
    // it, yet the library has to stay empty because only the movie's own folder counts.
    folder.write("elders/Gedeeld.cxt", asText(externalCast("elders")));
    folder.write("game/Kapot.cxt",
                 "not a container, just text that is long enough to pass the size check....");
    MovieBuilder builder({});
    builder.add({MemberType::bitmap, "Intern"});
    builder.addChunk("MCsL", testing::castListChunk({{"", "", 1, 1, 1024},
                                                     {"Gedeeld", "..\\elders\\Gedeeld.cxt", 1},
                                                     {"Kapot", "Kapot.cxt", 1}}));
    folder.write("game/start.dxr", asText(builder.build()));
    auto movie = loadMovie(folder.path() + "/game/start.dxr");
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->castLibCount(), 3);
    // Both failures look the same from outside: the library keeps its place and number, so the
    // numbering of later libraries does not shift, but it has no members and no file.
    for (int lib : {1, 2}) {
        const CastLib& missing = *movie->castLibs[size_t(lib)];
        EXPECT_EQ(missing.libNumber, lib + 1);
        EXPECT_EQ(missing.memberCount(), 0);
        EXPECT_FALSE(missing.file);
    }
    EXPECT_EQ(movie->castLibs[1]->name, "Gedeeld");
    CastLib* found = nullptr;
    // The member is missing but its library is not, so the lookup returns null and still hands
    // back the library.
    EXPECT_FALSE(findMember(*movie, 2, 1, &found));
    EXPECT_EQ(found, movie->castLibs[1].get());
}

// Cast names come from the movie: one that climbs out of the movie's folder, is absolute, names a
// device or ends in a space is not read, even when such a file exists.
TEST(Movie, ExternalCastNamesOutsideTheFolderOrNamingDevicesAreNotRead) {
    struct Case {
        std::string name;  // relative to the test folder: "ROOT" stands for its absolute path
        std::string file;  // written with an external cast in it; empty: none
    };
    // Where the platform allows it, the named file is really written, so an empty library means
    // the name was refused and not that nothing was there. From a/game, "..\..\secret" leads to
    // the test folder itself, and "game\..\..\secret" steps into game, back out and then up to a.
    const Case cases[] = {
        {"..\\..\\secret", "secret.cxt"},
        {"../secret", "a/secret.cxt"},
        {"game\\..\\..\\secret", "a/secret.cxt"},
        {"ROOT/secret", "secret.cxt"},
        {"C:secret", ""},
        {"Gedeeld ", "a/game/Gedeeld .cxt"},
        {"Gedeeld.", ""},
#ifndef _WIN32
        {"CON", "a/game/CON.cxt"},  // on Windows a device, which cannot be written as a file
        {"nul", "a/game/nul.cxt"},
#endif
    };
    for (const Case& c : cases) {
        TempFolder folder;
        std::string name = c.name;
        // The absolute path exists only once the temporary folder has been made, so it is filled
        // in here.
        if (name.starts_with("ROOT")) name.replace(0, 4, folder.path());
        SCOPED_TRACE(name);
        if (!c.file.empty()) folder.write(c.file, asText(externalCast("secret")));
        MovieBuilder builder({});
        builder.add({MemberType::bitmap, "Intern"});
        builder.addChunk("MCsL", testing::castListChunk({{"", "", 1, 1, 1024}, {name, name + ".cxt", 1}}));
        folder.write("a/game/start.dxr", asText(builder.build()));

        // Capturing starts after the fixture files are written, so the log holds just what loading
        // prints.
        LogCapture log;
        auto movie = loadMovie(folder.path() + "/a/game/start.dxr");
        ASSERT_TRUE(movie);
        ASSERT_EQ(movie->castLibCount(), 2);
        const CastLib& external = *movie->castLibs[1];
        EXPECT_EQ(external.memberCount(), 0);
        EXPECT_FALSE(external.file);
        // The refused name is still kept as the library's name.
        EXPECT_EQ(external.name, name);
        // The whole log is compared, so the skipped name must be reported once and with no other
        // message.
        EXPECT_EQ(log.text(), "[cast] naam \"" + name + "\" in " + folder.path() + "/a/game overgeslagen\n");
    }
}

// Library 1 holds "Knop" as member 10, an empty slot as 11 and a nameless bitmap as 12. Library 2
// holds "Deur" as 4 and "Raam" as 5.
std::unique_ptr<Movie> twoLibraryMovie() {
    MovieBuilder builder({});
    builder.config.firstMember = 10;
    builder.add({MemberType::bitmap, "Knop"}, 1024);
    builder.addEmptySlot(1024);
    builder.add({MemberType::bitmap, ""}, 1024);
    builder.add({MemberType::sound, "Deur"}, 1025);
    builder.add({MemberType::bitmap, "Raam"}, 1025);
    builder.addChunk("MCsL", testing::castListChunk({{"", "", 10, 12, 1024}, {"Tweede", "", 4, 5, 1025}}));
    return builder.load();
}

TEST(Movie, FindMemberFollowsTheSlotRules) {
    auto movie = twoLibraryMovie();
    ASSERT_TRUE(movie);
    // Library 0 and negative numbers lead to library 1. In library 1, number 9 lies before the
    // first member, 11 is an empty slot and 13 is past the end; each gives no member but still
    // hands back the library. Library 3 does not exist, so no library is handed back either, shown
    // as 0.
    struct Case {
        int32_t lib, number;
        const char* name;  // nullptr: not found
        int32_t libHandedBack;
    } cases[] = {
        {0, 10, "Knop", 1},  {1, 10, "Knop", 1}, {-3, 10, "Knop", 1}, {1, 9, nullptr, 1}, {1, 11, nullptr, 1},
        {1, 13, nullptr, 1}, {2, 5, "Raam", 2},  {2, 3, nullptr, 2},  {3, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        CastLib* castLib = nullptr;
        CastMember* member = findMember(*movie, c.lib, c.number, &castLib);
        if (c.name) {
            ASSERT_TRUE(member) << c.lib << ":" << c.number;
            EXPECT_EQ(member->name, c.name);
        } else {
            EXPECT_FALSE(member) << c.lib << ":" << c.number;
        }
        EXPECT_EQ(castLib ? castLib->libNumber : 0, c.libHandedBack) << c.lib << ":" << c.number;
    }
    // This lookup also takes a member number, not a slot index: 4 is slot 0 of library 2, and 6 is
    // one past its last slot.
    EXPECT_EQ(findMemberInCast(*movie->castLibs[1], 4)->name, "Deur");
    EXPECT_FALSE(findMemberInCast(*movie->castLibs[1], 6));
}

TEST(Movie, FindMemberByNameIgnoresCaseAndSearchesLibrariesInOrder) {
    auto movie = twoLibraryMovie();
    ASSERT_TRUE(movie);
    // The result packs the library number above the low 16 bits and the member number into them:
    // library 2, member 5 gives 131072 + 5 = 131077. Library numbers start at 1, so 0 is free to
    // mean not found. As last argument, 0 searches all libraries and another number just that one.
    EXPECT_EQ(findMemberByName(*movie, "RAAM", 0), 2 << 16 | 5);
    EXPECT_EQ(findMemberByName(*movie, "raam", 2), 2 << 16 | 5);
    EXPECT_EQ(findMemberByName(*movie, "raam", 1), 0);
    EXPECT_EQ(findMemberByName(*movie, "knop", 0), 1 << 16 | 10);
    EXPECT_EQ(findMemberByName(*movie, "", 0), 0) << "members without a name never match";
    EXPECT_EQ(findMemberByName(*movie, "Knop", 3), 0);
    EXPECT_EQ(findMemberByName(*movie, "Bestaat niet", 0), 0);
}

TEST(Movie, FindMemberByNameTakesTheFirstInSlotOrder) {
    MovieBuilder builder({});
    builder.add({MemberType::bitmap, "Dubbel"});
    // The names differ only in case and the types differ as well, so neither spelling nor type may
    // decide, only the slot.
    builder.add({MemberType::sound, "dubbel"});
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    EXPECT_EQ(findMemberByName(*movie, "DUBBEL", 0), 1 << 16 | 1);
}

TEST(Movie, InfoHeaderLengthDecidesWhatIsRead) {
    // The flags take bytes 12 to 15 and the script id bytes 16 to 19. With 16 bytes the flags are
    // complete, with 15 they are not, and 19 is one byte short of the script id. The string list
    // starts at 20, so the name is empty in every case.
    struct Case {
        size_t infoLength;
        uint32_t flags;
        int32_t scriptId;
        const char* name;
    } cases[] = {{0, 0, 0, ""}, {15, 0, 0, ""}, {16, 0xABCD, 0, ""}, {19, 0xABCD, 0, ""}};
    for (const FileShape& shape : allFileShapes()) {
        for (const Case& c : cases) {
            TestMember member{MemberType::bitmap, "Naam", std::nullopt, {}, 0xABCD, 7};
            auto info = testing::memberInfo(member);
            // Cuts a complete info to length, so the bytes that remain are valid and only the
            // length differs between cases.
            info.resize(c.infoLength);
            member.rawInfo = info;
            MovieBuilder builder(shape);
            builder.add(member);
            auto movie = builder.load();
            ASSERT_TRUE(movie);
            const CastMember& loaded = movie->castLibs[0]->members.at(0);
            EXPECT_EQ(loaded.infoFlags, c.flags) << c.infoLength;
            EXPECT_EQ(loaded.infoScriptId, c.scriptId) << c.infoLength;
            EXPECT_EQ(loaded.name, c.name) << c.infoLength;
        }
    }
}

TEST(Movie, StringListItemsAreCutToTheirSize) {
    // Name item of 4 bytes whose length byte claims 200 characters: 3 characters remain.
    std::vector<uint8_t> info(20, 0);
    // The low byte of the big-endian header length, which puts the string list at byte 20.
    info[3] = 20;
    appendBE16(info, 2);
    for (uint32_t offset : {0u, 0u, 4u})
        testing::appendBE32(info, offset);
    // Item 1 runs from offset 0 to 4: the length byte and 'A', 'b', 'c'. The 'd' and 'e' lie
    // behind it, so a reader that ran past the item would return "Abcde".
    info.insert(info.end(), {200, 'A', 'b', 'c', 'd', 'e'});
    TestMember member{MemberType::bitmap};
    member.rawInfo = info;
    MovieBuilder builder({});
    builder.add(member);
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->castLibs[0]->members.at(0).name, "Abc");
}

TEST(Movie, OlderLayoutWithoutTypeSpecificData) {
    // Data length 1 holds only the type byte: no type-specific data, the info follows at 7.
    TestMember member{MemberType::field, "Kort"};
    const auto info = testing::memberInfo(member);
    // Built by hand because memberChunk always writes the flags byte and so a length of at least
    // 2. The header here is 2 + 4 + 1 = 7 bytes.
    std::vector<uint8_t> chunk;
    appendBE16(chunk, 1);
    testing::appendBE32(chunk, uint32_t(info.size()));
    chunk.push_back(uint8_t(MemberType::field));
    chunk.insert(chunk.end(), info.begin(), info.end());

    testing::ContainerBuilder container;
    // The configuration carries the older version number; without it nothing in this container
    // would mark the member record as the older layout.
    container.key(container.add("VWCF", testing::configChunk({}, true)), 1024, "VWCF");
    const uint32_t castIndex = container.add("CASt", chunk);
    std::vector<uint8_t> table;
    testing::appendBE32(table, castIndex);
    container.key(container.add("CAS*", table), 1024, "CAS*");
    auto movie = loadMovieFromFile(parseChunkFile("m.dir", container.build()));
    ASSERT_TRUE(movie);
    const CastMember& loaded = movie->castLibs[0]->members.at(0);
    EXPECT_EQ(loaded.type, MemberType::field);
    EXPECT_EQ(loaded.name, "Kort");
    EXPECT_TRUE(loaded.specificData.empty());
}

TEST(Movie, InvalidCastTableEntriesLeaveSlotsEmpty) {
    MovieBuilder builder({});
    builder.add({MemberType::bitmap, "Goed"});
    // An index beyond the chunks, one with the top bit set, which is negative when taken as
    // signed, and 0 for an empty slot. Each still takes up a slot, so members after it would keep
    // their numbers.
    builder.addRawSlot(5000);
    builder.addRawSlot(0x80000004);
    builder.addRawSlot(0);
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    const CastLib& cast = *movie->castLibs[0];
    ASSERT_EQ(cast.memberCount(), 4);
    EXPECT_EQ(cast.members[0].name, "Goed");
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_EQ(cast.members[size_t(slot)].type, MemberType::empty) << slot;
}

// A cast table that lists one member record in many slots would make every slot decode and keep its
// own copy of the member's bitmap or sound: only the first slot gets the record.
TEST(Movie, AMemberRecordListedTwiceFillsOnlyItsFirstSlot) {
    MovieBuilder builder({});
    builder.add({MemberType::bitmap, "Eens"});
    // This holds because build() adds the configuration first and then the record of the first
    // member; with withConfig off it would be one less.
    const uint32_t recordIndex = testing::ContainerBuilder::firstUserIndex + 1;  // after VWCF
    builder.addRawSlot(recordIndex);
    builder.addRawSlot(recordIndex);
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    const CastLib& cast = *movie->castLibs[0];
    ASSERT_EQ(cast.memberCount(), 3);
    EXPECT_EQ(cast.members[0].name, "Eens");
    EXPECT_EQ(cast.members[1].type, MemberType::empty);
    EXPECT_EQ(cast.members[2].type, MemberType::empty);
}

TEST(Movie, CastTableFallsBackToTheFirstOfTheMapOnlyForTheMovieOwner) {
    // MovieBuilder gives each cast table a key, so a table without an owner has to be put together
    // directly.
    testing::ContainerBuilder container;
    const uint32_t castIndex =
        container.add("CASt", testing::memberChunk({MemberType::bitmap, "Los"}, false));
    std::vector<uint8_t> table;
    testing::appendBE32(table, castIndex);
    container.add("CAS*", table);  // no key
    std::shared_ptr<ChunkFile> file = parseChunkFile("m.dir", container.build());
    ASSERT_TRUE(file);
    // Owner 1024 may take the unowned table, while 1025 has to come up empty instead of showing
    // another library's members. A null file is accepted too and gives an empty library.
    EXPECT_EQ(createCastLib(file, 1, 1, 1024)->memberCount(), 1);
    auto other = createCastLib(file, 1, 2, 1025);
    EXPECT_EQ(other->memberCount(), 0);
    EXPECT_EQ(other->libNumber, 2);
    EXPECT_EQ(createCastLib(nullptr, 1, 3, 1024)->memberCount(), 0);
}

// Libraries the script loader saw: library number and member slots at that moment.
std::vector<std::pair<int32_t, int32_t>> loadedLibraries;

TEST(Movie, RegisteredScriptLoaderRunsOnceTheMembersAreInPlace) {
    loadedLibraries.clear();
    setScriptLoader([](CastLib& castLib) {
        // The count is taken during the call itself, so it shows whether the slots were already
        // filled when the loader ran.
        loadedLibraries.push_back({castLib.libNumber, castLib.memberCount()});
    });
    auto movie = twoLibraryMovie();
    // Removed before the assertion, which leaves the test when it fails and would otherwise keep
    // the loader registered for later tests.
    setScriptLoader(nullptr);
    ASSERT_TRUE(movie);
    // One call per library, in order. The 3 includes the empty slot of library 1.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 3}, {2, 2}};
    EXPECT_EQ(loadedLibraries, expected);

    loadedLibraries.clear();
    twoLibraryMovie();
    EXPECT_TRUE(loadedLibraries.empty()) << "no loader registered";
}

}  // namespace
}  // namespace tovrank
