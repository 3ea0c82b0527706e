// Movies taken out of projector images and out of the installer that carries one compressed.
#include "disc/Projector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Files.h"
#include "disc/DiscTestImages.h"
#include "disc/PackTestSupport.h"
#include "support/Fixtures.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

using Bytes8 = std::vector<uint8_t>;
using testing::readBytes;
using testing::readLE32;

std::string packFixture(const std::string& name) {
    return generatedFixturePath("packs/" + name);
}

// Where the parts of a projector image are, found the way the player finds them.
struct ProjectorLayout {
    size_t marker = 0;     // "PJ93" or "59JP"
    size_t container = 0;  // P
    size_t map = 0;        // M
    size_t entries = 0;    // first map entry
    // In bytes, read from the map itself, so the step between entries is not fixed by the tests.
    size_t entrySize = 0;

    // Follows the pointers from marker to container to map. All of them count from the start of
    // the image. It expects an intact image with a marker; the damaged ones are never passed to
    // it.
    explicit ProjectorLayout(const Bytes8& image) {
        const std::string text(image.begin(), image.end());
        // A text that is not found gives `npos`, the largest value, so the minimum picks the
        // marker that is there, or the earlier of the two.
        marker = std::min(text.find("PJ93"), text.find("59JP"));
        container = readLE32(image, marker + 4);
        map = readLE32(image, container + 24);
        // The 16-bit header length at map + 8 counts from that same spot: a length of 24 would put
        // the first entry at map + 32.
        entries = map + 8 + size_t(image.at(map + 8) | image.at(map + 9) << 8);
        entrySize = size_t(image.at(map + 10) | image.at(map + 11) << 8);
    }
    // No range check: the caller has to stay within the map.
    size_t entry(size_t k) const { return entries + k * entrySize; }
};

// Map entries of the kit's projector: the container, imap, mmap, then the embedded files.
constexpr size_t firstFileEntry = 3;

TEST(ProjectorMovie, ComesOutAsTheMovieThatWasEmbedded) {
    struct Case {
        const char* projector;
        const char* movie;
    };
    // START32.EXE (marker PJ93) holds a movie with free map entries that stay 0; TRALUM.EXE (marker
    // 59JP) holds a movie and a file that is not one.
    for (const Case& c : {Case{"START32.EXE", "start.dxr"}, Case{"TRALUM.EXE", "tralum.dxr"}}) {
        SCOPED_TRACE(c.projector);
        auto movie = projectorMovie(readBytes(packFixture(c.projector)));
        ASSERT_TRUE(movie);
        EXPECT_EQ(*movie, readBytes(packFixture(c.movie)));
    }
}

// Offsets inside an embedded movie count from the start of the image. Taken out, the movie starts
// at 0, so its map pointer and its used map entries must each drop by the position it had.
TEST(ProjectorMovie, MapEntriesMoveBackByTheMoviePosition) {
    const Bytes8 image = readBytes(packFixture("START32.EXE"));
    const ProjectorLayout layout(image);
    // The field 8 bytes into a map entry is the file's offset in the image.
    const size_t moviePosition = readLE32(image, layout.entry(firstFileEntry) + 8);
    const Bytes8 original = readBytes(packFixture("start.dxr"));
    auto movie = projectorMovie(image);
    ASSERT_TRUE(movie);
    const size_t map = readLE32(*movie, 24);
    // The same pointer read from both sides: offset 24 of the movie alone, and offset 24 of the
    // movie inside the image.
    EXPECT_EQ(map + moviePosition, readLE32(image, moviePosition + 24));
    const size_t entries = map + 8 + size_t((*movie)[map + 8] | (*movie)[map + 9] << 8);
    const size_t entrySize = size_t((*movie)[map + 10] | (*movie)[map + 11] << 8);
    // Number of map entries in use; entries beyond it are not looked at.
    const int32_t used = int32_t(readLE32(*movie, map + 16));
    int freeEntries = 0;
    for (int32_t k = 0; k < used; ++k) {
        const size_t field = entries + size_t(k) * entrySize + 8;
        // `field` counts from the start of the movie, so adding the movie position gives the same
        // field in the image.
        const uint32_t inImage = readLE32(image, moviePosition + field);
        // Zero means no position at all. Subtracting from it would wrap round to a huge offset, so
        // it has to stay 0.
        if (inImage == 0) {
            ++freeEntries;
            EXPECT_EQ(readLE32(*movie, field), 0u);
        } else {
            // With a movie at 5000, an entry of 5120 in the image becomes 120.
            EXPECT_EQ(readLE32(*movie, field), inImage - moviePosition);
        }
    }
    // Makes sure the branch for free entries really ran; without them in the fixture the check
    // above would prove nothing.
    EXPECT_EQ(freeEntries, 2);
}

TEST(ProjectorMovie, DamagedImagesGiveNothing) {
    const Bytes8 start32 = readBytes(packFixture("START32.EXE"));
    struct Case {
        const char* name;
        // Gets the offsets of the intact image, so a case can aim at one field and leave the
        // others as they were.
        std::function<void(Bytes8& image, const ProjectorLayout& at)> damage;
        bool found;
    };
    const Case cases[] = {
        {"no marker", [](Bytes8& image, const ProjectorLayout& at) { image[at.marker] = 'X'; }, false},
        {"marker pointing past the end",
         [](Bytes8& image, const ProjectorLayout& at) {
             // Near 2^32: adding 24 to it in 32 bits would wrap to 8 and look like a valid offset.
             testing::patchLE(image, at.marker + 4, 0xFFFFFFF0, 4);
         },
         false},
        {"an earlier marker leading nowhere",
         [](Bytes8& image, const ProjectorLayout&) {
             // A marker at offset 4 that points to offset 16, where no container starts. The
             // search has to go on to the real marker, so this case still finds the movie. Copying
             // 8 bytes leaves out the literal's closing zero.
             const char fake[] = "PJ93\x10\x00\x00\x00";
             std::copy(fake, fake + 8, image.begin() + 4);
         },
         true},
        {"container not an application",
         [](Bytes8& image, const ProjectorLayout& at) { image[at.container + 8] = 'X'; }, false},
        {"map pointer past the end",
         [](Bytes8& image, const ProjectorLayout& at) {
             // The map would start inside the image, but 10 bytes do not reach its entry size
             // field at map + 10.
             testing::patchLE(image, at.container + 24, image.size() - 10, 4);
         },
         false},
        {"no used map entries",
         [](Bytes8& image, const ProjectorLayout& at) { testing::patchLE(image, at.map + 16, 0, 4); }, false},
        {"map entry size zero",
         [](Bytes8& image, const ProjectorLayout& at) { testing::patchLE(image, at.map + 10, 0, 2); }, false},
        {"used count far beyond the map",
         [](Bytes8& image, const ProjectorLayout& at) {
             // The real entries still come first, so the movie is found before the false count
             // matters, and the count must not be trusted as a size.
             testing::patchLE(image, at.map + 16, 0x7FFFFFFF, 4);
         },
         true},
        {"file entry pointing past the end",
         [](Bytes8& image, const ProjectorLayout& at) {
             // Leaves room for 4 bytes, not for the length field that follows them.
             testing::patchLE(image, at.entry(firstFileEntry) + 8, image.size() - 4, 4);
         },
         false},
        {"movie longer than the image",
         [](Bytes8& image, const ProjectorLayout& at) {
             // The length field sits 4 bytes into the movie; this value asks for far more than the
             // image holds.
             testing::patchLE(image, readLE32(image, at.entry(firstFileEntry) + 8) + 4, 0x7FFFFFF0, 4);
         },
         false},
        {"movie map pointer below the movie",
         [](Bytes8& image, const ProjectorLayout& at) {
             // The pointer counts from the start of the image, so 8 lies before the movie, and
             // subtracting the movie position would go below zero.
             testing::patchLE(image, readLE32(image, at.entry(firstFileEntry) + 8) + 24, 8, 4);
         },
         false},
        {"movie map not where its pointer says",
         [](Bytes8& image, const ProjectorLayout& at) {
             const size_t movie = readLE32(image, at.entry(firstFileEntry) + 8);
             // Spoils the first byte of the map's own tag while the pointer to it stays right.
             image[readLE32(image, movie + 24)] = 'X';
         },
         false},
        {"movie map entry size zero",
         [](Bytes8& image, const ProjectorLayout& at) {
             const size_t movie = readLE32(image, at.entry(firstFileEntry) + 8);
             testing::patchLE(image, readLE32(image, movie + 24) + 10, 0, 2);
         },
         false},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes8 image = start32;
        // The layout holds plain offsets taken from the untouched fixture, so they stay valid
        // while `image` is being changed.
        c.damage(image, ProjectorLayout(start32));
        EXPECT_EQ(projectorMovie(image).has_value(), c.found);
        const std::string dest = temp.path() + "/out.dxr";
        EXPECT_EQ(extractProjectorMovie(image, dest), c.found);
        // A failed extraction must not leave an empty or partial file behind.
        EXPECT_EQ(dataFileExists(dest), c.found);
        // Cleared for the next case, since a file left by a successful one would make the check
        // above fail; when there is none, the call changes nothing.
        std::remove(dest.c_str());
    }
}

// The movie is recognised by its content, not by being the first embedded file.
TEST(ProjectorMovie, FileEntriesThatAreNotMoviesArePassedOver) {
    Bytes8 image = readBytes(packFixture("TRALUM.EXE"));
    const ProjectorLayout layout(image);
    // Put the other file's entry before the movie's.
    std::swap_ranges(image.begin() + ptrdiff_t(layout.entry(firstFileEntry)),
                     image.begin() + ptrdiff_t(layout.entry(firstFileEntry + 1)),
                     image.begin() + ptrdiff_t(layout.entry(firstFileEntry + 1)));
    auto movie = projectorMovie(image);
    ASSERT_TRUE(movie);
    EXPECT_EQ(*movie, readBytes(packFixture("tralum.dxr")));
}

// ---- start and main movie out of the game's programs ---------------------------------------

class GameProgramsTest : public ::testing::Test {
  protected:
    void put(const std::string& name, const Bytes8& bytes) {
        testing::writeBytes(game.path() + "/" + name, bytes);
    }
    // Written with a backslash and read back with "/" in `written()`, so the extraction has to
    // accept the game's own path style.
    std::string dest() const { return output.path() + "\\start.dxr"; }
    Bytes8 written() const { return readBytes(output.path() + "/start.dxr"); }

    TempFolder game;
    TempFolder output;
};

TEST_F(GameProgramsTest, StartMovieFromStart32) {
    put("start32.exe", readBytes(packFixture("START32.EXE")));  // found in any letter case
    // Zeros hold no program, so the movie can have come from the first file alone.
    put("SETUP.EXE", Bytes8(200, 0));
    ASSERT_TRUE(extractStartMovie(game.path(), dest()));
    EXPECT_EQ(written(), readBytes(packFixture("start.dxr")));
}

TEST_F(GameProgramsTest, StartMovieFromTheInstallerWhenStart32DoesNotServe) {
    // A file that is present but useless must lead on to the installer just as a missing one
    // would.
    put("START32.EXE", Bytes8(500, 'M'));  // no projector in it
    put("Setup.exe", readBytes(packFixture("setup/SETUP.EXE")));
    ASSERT_TRUE(extractStartMovie(game.path(), dest()));
    EXPECT_EQ(written(), readBytes(packFixture("start.dxr")));
}

// An installer image: some bytes, a raw DEFLATE stream of the program, some bytes.
Bytes8 installerOf(Bytes8 program, size_t paddedSize) {
    // Pads but never cuts: the size asked for is reached just when the program is not already
    // larger.
    if (program.size() < paddedSize) program.resize(paddedSize, 0);
    // Nothing in the image tells where the stream starts, here at 300, so it has to be searched
    // for.
    Bytes8 setup(300, 0x5A);
    const Bytes8 stream = testing::deflateRawWithZlib(program, 6);
    setup.insert(setup.end(), stream.begin(), stream.end());
    setup.resize(setup.size() + 40, 0);
    return setup;
}

TEST_F(GameProgramsTest, InstalledProgramMustBeLargerThan100000Bytes) {
    const Bytes8 projector = readBytes(packFixture("START32.EXE"));
    // The refused size comes first: the accepted one writes the movie, and a file left from it
    // would upset the existence check.
    const std::pair<size_t, bool> cases[] = {{100000, false}, {100001, true}};
    for (const auto& [size, used] : cases) {
        SCOPED_TRACE(size);
        put("SETUP.EXE", installerOf(projector, size));
        EXPECT_EQ(extractStartMovie(game.path(), dest()), used);
        EXPECT_EQ(dataFileExists(dest()), used);
    }
}

TEST_F(GameProgramsTest, NothingToTakeTheStartMovieFrom) {
    EXPECT_FALSE(extractStartMovie(game.path(), dest()));
    // An empty program and an installer of zeros must end the same way as the empty folder above.
    put("START32.EXE", {});
    put("SETUP.EXE", Bytes8(64, 0));
    EXPECT_FALSE(extractStartMovie(game.path(), dest()));
    EXPECT_FALSE(dataFileExists(dest()));
}

TEST_F(GameProgramsTest, MainMovieFromTralumExe) {
    // The folder is still empty here, so this covers the missing program before it is put in
    // place.
    EXPECT_FALSE(extractMainMovie(game.path(), dest()));
    put("TRALUM.EXE", readBytes(packFixture("TRALUM.EXE")));
    ASSERT_TRUE(extractMainMovie(game.path(), dest()));
    EXPECT_EQ(written(), readBytes(packFixture("tralum.dxr")));
}

// An empty file gives the same answer as a missing one, so callers need no separate check for zero
// bytes.
TEST(ReadDiskFile, MissingAndEmptyFilesGiveNothing) {
    TempFolder temp;
    temp.write("empty.bin", "");
    temp.write("full.bin", "abc");
    EXPECT_FALSE(readDiskFile(temp.path() + "/missing.bin"));
    EXPECT_FALSE(readDiskFile(temp.path() + "/empty.bin"));
    EXPECT_EQ(readDiskFile(temp.path() + "\\FULL.BIN"), Bytes8({'a', 'b', 'c'}));
}

}  // namespace
}  // namespace tovrank
