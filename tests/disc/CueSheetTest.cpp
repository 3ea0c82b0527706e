/*
 * Checks how CUE sheet text is turned into track data, using strings only and no files. A table of
 * cases feeds parseCueSheet, which reports a single data track: image name, header size and start.
 * A separate test feeds one long sheet to parseCueTracks, which keeps files and tracks as two
 * lists linked by an index. Positions are written as minutes:seconds:frames and expected as sector
 * counts, with 75 frames to a second.
 */
#include "disc/CueSheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovrank {
namespace {

struct CueCase {
    const char* what;
    std::string sheet;
    std::string imageName;
    // Bytes in front of the user data in a raw sector: 16 for MODE1/2352, 24 for MODE2/2352, and 0
    // when the sheet gives no raw data track.
    int headerSize;
    uint32_t trackStart;
};

class CueSheetCases : public ::testing::TestWithParam<CueCase> {};

TEST_P(CueSheetCases, FindsTheDataTrack) {
    const CueCase& c = GetParam();
    CueDataTrack track = parseCueSheet(c.sheet);
    EXPECT_EQ(track.imageName, c.imageName) << c.what;
    EXPECT_EQ(track.headerSize, c.headerSize) << c.what;
    EXPECT_EQ(track.trackStart, c.trackStart) << c.what;
}

// The only sheet in the table with CRLF line ends, so this case also covers the carriage return.
// Its audio track starts at 50:12:00, yet the expected start stays 0.
const std::string mixedModeSheet =
    "FILE \"TOVRANK_1.BIN\" BINARY\r\n"
    "  TRACK 01 MODE1/2352\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    INDEX 00 50:10:00\r\n"
    "    INDEX 01 50:12:00\r\n";

// The start in the tab case is (1 * 60 + 2) * 75 + 3 = 4653 sectors. In the long-line case "REM "
// and the 507 x's fill exactly 511 characters, so the TRACK text begins a new piece and is read as
// a line of its own, giving start 9.
INSTANTIATE_TEST_SUITE_P(
    Sheets, CueSheetCases,
    ::testing::Values(
        CueCase{"mixed-mode disc: data track 1, audio after it", mixedModeSheet, "TOVRANK_1.BIN", 16, 0},
        CueCase{"mode 2 with tabs and a start position",
                "FILE \"a b.bin\" BINARY\n\tTRACK 01 MODE2/2352\n\t\tINDEX 01 01:02:03\n", "a b.bin", 24,
                (1 * 60 + 2) * 75 + 3},
        CueCase{"the last FILE line and the last data track count",
                "FILE \"one.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE \"two.bin\" BINARY\n"
                "TRACK 02 MODE2/2352\nINDEX 01 00:00:20\n",
                "two.bin", 24, 20},
        CueCase{"index 1 of an audio track does not move the data track",
                "TRACK 01 MODE1/2352\nINDEX 01 00:00:05\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n", "", 16, 5},
        CueCase{"cooked data tracks are not raw",
                "FILE \"x.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n", "x.iso", 0, 0},
        CueCase{"keywords in other cases are not keywords",
                "file \"x.bin\" binary\ntrack 01 mode1/2352\nINDEX 01 00:00:00\n", "", 0, 0},
        CueCase{"an index line with three numbers is ignored", "TRACK 01 MODE1/2352\nINDEX 01 00:07\n", "",
                16, 0},
        CueCase{"a negative position is ignored", "TRACK 01 MODE1/2352\nINDEX 01 -1:00:00\n", "", 16, 0},
        CueCase{"a position beyond 32-bit sectors is ignored",
                "TRACK 01 MODE1/2352\nINDEX 01 99999999999:00:00\n", "", 16, 0},
        CueCase{"a FILE name is cut at 299 characters", "FILE \"" + std::string(400, 'n') + "\" BINARY\n",
                std::string(299, 'n'), 0, 0},
        CueCase{"an empty FILE name is no name", "FILE \"\" BINARY\n", "", 0, 0},
        CueCase{"a line of more than 511 characters is read in pieces",
                "REM " + std::string(507, 'x') + "TRACK 01 MODE1/2352\nINDEX 01 00:00:09\n", "", 16, 9}));

// The track layout for the audio tracks: which FILE holds each track and its index positions.
TEST(CueTracks, EachTrackKnowsItsFileAndItsIndexPositions) {
    // The refused tracks 0 and 104 stand right after track 3. If their INDEX 01 went to the track
    // before, 00:09:00 would put its start at 675 instead of 150.
    const CueTrackList sheet = parseCueTracks(
        "REM LEAD-OUT 00:00:01\n"  // before any track: belongs to none
        "FILE Game Track 1.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
        "FILE \"Game (Track 2).wav\" WAVE\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
        "FILE \"t3.bin\" MOTOROLA\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"
        "  TRACK 0 AUDIO\n    INDEX 01 00:09:00\n"  // no track 0: its index lines belong to none
        "  TRACK 104 AUDIO\n    INDEX 01 00:09:00\n"
        "  TRACK 04 AUDIO\n    INDEX 01 01:00:00\nREM LEAD-OUT 02:00:00\n");
    ASSERT_EQ(sheet.files.size(), 3u);
    EXPECT_EQ(sheet.files[0].name, "Game Track 1.bin");
    EXPECT_FALSE(sheet.files[0].wave || sheet.files[0].bigEndian);
    EXPECT_EQ(sheet.files[1].name, "Game (Track 2).wav");
    EXPECT_TRUE(sheet.files[1].wave);
    EXPECT_TRUE(sheet.files[2].bigEndian);
    ASSERT_EQ(sheet.tracks.size(), 4u);
    // Track 2 has a PREGAP line but no INDEX 00, so its pregapStart stays empty. Track 4 has no
    // FILE line of its own and keeps file index 2.
    const struct {
        int number, fileIndex;
        bool audio;
        std::optional<int64_t> pregap, start, leadOut;
    } expected[] = {
        {1, 0, false, std::nullopt, 0, std::nullopt},
        {2, 1, true, std::nullopt, 0, std::nullopt},
        {3, 2, true, 0, 150, std::nullopt},
        {4, 2, true, std::nullopt, 4500, 9000},
    };
    for (size_t i = 0; i < 4; ++i) {
        const CueTrack& track = sheet.tracks[i];
        EXPECT_EQ(track.number, expected[i].number) << i;
        EXPECT_EQ(track.fileIndex, expected[i].fileIndex) << i;
        EXPECT_EQ(track.audio, expected[i].audio) << i;
        EXPECT_EQ(track.pregapStart, expected[i].pregap) << i;
        EXPECT_EQ(track.start, expected[i].start) << i;
        EXPECT_EQ(track.leadOut, expected[i].leadOut) << i;
    }
}

}  // namespace
}  // namespace tovrank
