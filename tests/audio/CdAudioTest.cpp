// CD-audio tracks: the track table of CUE sheets and drives, and the stream the mixer reads.
#include "audio/CdAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "audio/AudioLayer.h"
#include "base/Session.h"
#include "disc/CueSheet.h"
#include "platform/CdDrive.h"
#include "support/Fixtures.h"
#include "support/HostFiles.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

using testing::fileContents;

// A CD sector holds 588 stereo frames of 16-bit samples, 2352 bytes, and 75 sectors make a second.
constexpr size_t sector = cdSectorBytes;

// A source of a given size whose bytes are their offset's low byte.
class SizedSource final : public CdAudioSource {
  public:
    explicit SizedSource(uint64_t size) : size_(size) {}
    // A read that crosses the end is shortened, and one at or past it gives 0. With 10 bytes in
    // the source, 8 bytes asked for at offset 6 give 4.
    size_t read(uint64_t offset, std::span<uint8_t> out) override {
        if (offset >= size_) return 0;
        const size_t got = size_t(std::min<uint64_t>(out.size(), size_ - offset));
        for (size_t i = 0; i < got; ++i)
            out[i] = uint8_t(offset + i);
        return got;
    }
    uint64_t size() const override { return size_; }

  private:
    uint64_t size_;
};

// Opens every FILE of a sheet as a source of the size given for its name; unknown names fail.
CdFileOpener sizedFiles(std::map<std::string, uint64_t> sizes) {
    // The map is captured by copy because the opener outlives this call. A name the map lacks
    // gives null, which is how a case makes a file missing.
    return [sizes](const CueFile& file) -> std::unique_ptr<CdAudioSource> {
        auto found = sizes.find(file.name);
        if (found == sizes.end()) return nullptr;
        return std::make_unique<SizedSource>(found->second);
    };
}

// Turns a sheet's minute:second:frame position into a sector number, 75 frames to the second:
// 50:12:00 is 3012 * 75 = 225900.
int64_t msf(int minutes, int seconds, int frames) {
    return (int64_t(minutes) * 60 + seconds) * 75 + frames;
}

// The pre-gap of each audio track is two seconds, 150 sectors, between INDEX 00 and INDEX 01, so a
// table that confuses the two indexes is off by 150.
const std::string mixedModeSheet =
    "FILE \"TOVRANK_1.BIN\" BINARY\n"
    "  TRACK 01 MODE1/2352\n"
    "    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n"
    "    INDEX 00 50:10:00\n"
    "    INDEX 01 50:12:00\n"
    "  TRACK 03 AUDIO\n"
    "    INDEX 00 52:00:00\n"
    "    INDEX 01 52:02:00\n"
    "  TRACK 04 AUDIO\n"
    "    INDEX 00 54:00:00\n"
    "    INDEX 01 54:02:00\n";
// REM makes this a comment in the CUE format. It is kept apart so that cases can use the same
// sheet with and without it.
const std::string leadOutLine = "REM LEAD-OUT 55:10:20\n";

struct TableCase {
    const char* what;
    std::string sheet;
    std::map<std::string, uint64_t> files;
    int32_t trackCount;
    // track, start sector, end sector (exclusive); the source is the FILE of the track.
    std::vector<std::array<int64_t, 3>> tracks;
};

class CdTrackTableCases : public ::testing::TestWithParam<TableCase> {};

TEST_P(CdTrackTableCases, TracksStartAndEndWhereTheSheetSays) {
    const TableCase& c = GetParam();
    LogCapture log;
    const CdTrackTable table = cdTrackTableFromSheet(parseCueTracks(c.sheet), sizedFiles(c.files));
    EXPECT_EQ(table.trackCount, c.trackCount) << c.what;
    for (const auto& [number, start, end] : c.tracks) {
        // The table is indexed by the track number itself, so a track sits at its own number and
        // not one lower.
        const CdTrack& track = table.tracks[size_t(number)];
        EXPECT_GE(track.source, 0) << c.what << " track " << number;
        EXPECT_EQ(track.startByte, uint64_t(start) * sector) << c.what << " track " << number;
        EXPECT_EQ(track.endByte, uint64_t(end) * sector) << c.what << " track " << number;
    }
}

// 60 minutes, longer than the 55:10:20 of the lead-out line, so that the lead-out and not the
// file's size must end track 4.
const uint64_t wholeDisc = uint64_t(msf(60, 0, 0)) * sector;

// With one file per track, INDEX 01 at 00:02:00 is sector 150 of that file, and track 2 ends at
// its file's end, 400. Track 100 is dropped with its index, so track 1 ends at 150, where track 2
// starts, and not at 75. In the short BIN the file's end at 53:00:00 cuts track 3, while track 4,
// listed at 54:02:00, gets both start and end at the cut and so has no length.
INSTANTIATE_TEST_SUITE_P(
    Sheets, CdTrackTableCases,
    ::testing::Values(
        TableCase{"a track ends where the next one's pre-gap begins; the last at the lead-out",
                  mixedModeSheet + leadOutLine,
                  {{"TOVRANK_1.BIN", wholeDisc}},
                  4,
                  {{2, msf(50, 12, 0), msf(52, 0, 0)},
                   {3, msf(52, 2, 0), msf(54, 0, 0)},
                   {4, msf(54, 2, 0), msf(55, 10, 20)}}},
        TableCase{"without a lead-out the last track ends at the end of its file",
                  mixedModeSheet,
                  {{"TOVRANK_1.BIN", uint64_t(msf(56, 0, 0)) * sector}},
                  4,
                  {{4, msf(54, 2, 0), msf(56, 0, 0)}}},
        TableCase{
            "without pre-gaps each track ends at the next one's index 1",
            "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:03:00\n",
            {{"a.bin", uint64_t(msf(0, 5, 0)) * sector}},
            2,
            {{1, 0, msf(0, 3, 0)}, {2, msf(0, 3, 0), msf(0, 5, 0)}}},
        TableCase{"one file per track: positions count from the start of each file",
                  "FILE \"t1.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                  "FILE \"t2.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n"
                  "FILE \"t3.bin\" BINARY\nTRACK 03 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n",
                  {{"t1.bin", 100 * sector}, {"t2.bin", 400 * sector}, {"t3.bin", 300 * sector}},
                  3,
                  {{1, 0, 100}, {2, 150, 400}, {3, 150, 300}}},
        TableCase{
            "track numbers of 100 and more are ignored with their index lines",
            "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 100 AUDIO\nINDEX 01 00:01:00\n"
            "TRACK 02 AUDIO\nINDEX 01 00:02:00\n",
            {{"a.bin", 300 * sector}},
            2,
            {{1, 0, 150}, {2, 150, 300}}},
        TableCase{"a BIN shorter than its sheet: the tracks are cut at its end",
                  mixedModeSheet + leadOutLine,
                  {{"TOVRANK_1.BIN", uint64_t(msf(53, 0, 0)) * sector}},
                  4,
                  {{2, msf(50, 12, 0), msf(52, 0, 0)},
                   {3, msf(52, 2, 0), msf(53, 0, 0)},
                   {4, msf(53, 0, 0), msf(53, 0, 0)}}},
        TableCase{"a sheet whose only file is missing has no tracks", mixedModeSheet, {}, 0, {}}));

TEST(CdTrackTable, TheDrivesTableOfContentsGivesTheTracks) {
    class TocOnly final : public platform::CdDrive {
      public:
        std::optional<std::vector<platform::CdTocEntry>> readTableOfContents() override {
            // An entry is the track number, whether it is audio, and its first sector. The
            // lead-out entry closes track 3 and is not counted as a track.
            return std::vector<platform::CdTocEntry>{
                {1, false, 0}, {2, true, 1000}, {3, true, 5000}, {platform::cdLeadOutTrack, false, 9000}};
        }
        // Sector reads fail here, so the table has to come from the table of contents alone.
        bool readAudioSectors(uint32_t, std::span<uint8_t>) override { return false; }
    };
    const CdTrackTable table = cdTrackTableFromDrive(std::make_unique<TocOnly>());
    EXPECT_EQ(table.trackCount, 3);
    EXPECT_FALSE(table.tracks[1].audio);
    EXPECT_TRUE(table.tracks[2].audio);
    EXPECT_EQ(table.tracks[2].startByte, 1000 * sector);
    // The end is the first sector of the next entry, exclusive; a pre-gap has no entry of its own
    // that could end the track earlier.
    EXPECT_EQ(table.tracks[2].endByte, 5000 * sector);
    EXPECT_EQ(table.tracks[3].endByte, 9000 * sector);
}

// ---- playing: images written here, tones made by sox ----

std::string readFixture(const std::string& name) {
    return fileContents(generatedFixturePath("audio/" + name));
}

// Bytes that would be heard if played: the data track is loud noise, a pre-gap a steady marker.
std::string dataSectors(size_t count) {
    return std::string(count * sector, '\x7f');
}
std::string pregapSectors(size_t count) {
    std::string bytes;
    // One 16-bit sample per step, low byte first: 0x1234, or 4660. Being nonzero and constant, it
    // shows up where expectTone wants a tone or silence.
    for (size_t i = 0; i < count * sector / 2; ++i)
        bytes += "\x34\x12";
    return bytes;
}

// The reverse of msf, for the sheets written here: sector 30 becomes 00:00:30 and sector 80
// becomes 00:01:05.
std::string position(size_t sectorNumber) {
    char text[64];  // room for any size_t minute count
    std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu", sectorNumber / 75 / 60, sectorNumber / 75 % 60,
                  sectorNumber % 75);
    return text;
}

constexpr size_t dataTrackSectors = 20;
constexpr size_t pregapLength = 10;

class CdAudioPlayback : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef TOVRANK_SOX_FIXTURES
        GTEST_SKIP() << "sox was not found when the build was configured";
#endif
        // The reset has to come before the flag is set, since it puts outputOpen back to its
        // default.
        resetAudioLayer();
        mixerState().outputOpen = true;  // as when the mixer thread runs: the stream ends tracks
        for (int i = 1; i <= 3; ++i) {
            // The file numbered i is the sound of track i + 1, so a track's tone is tones_[track -
            // 2].
            tones_.push_back(readFixture("cdtone" + std::to_string(i) + ".raw"));
            ASSERT_FALSE(tones_.back().empty());
            // Whole sectors are needed because the sheets give positions as size divided by
            // sector; a remainder would be lost and put later INDEX lines too early.
            ASSERT_EQ(tones_.back().size() % sector, 0u);
        }
    }
    void TearDown() override {
        resetAudioLayer();
    }

    // One BIN: a data track, then tracks 2 to 4 each behind a pre-gap.
    std::string writeSingleFileImage(bool leadOut) {
        std::string bin = dataSectors(dataTrackSectors);
        std::string cue = "FILE \"GAME.BIN\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
        for (size_t i = 0; i < tones_.size(); ++i) {
            cue += "  TRACK 0" + std::to_string(i + 2) + " AUDIO\n";
            // The size of the image so far is the next position. With 20 data sectors and a
            // pre-gap of 10, track 2 gets INDEX 00 at 00:00:20 and INDEX 01 at 00:00:30.
            cue += "    INDEX 00 " + position(bin.size() / sector) + "\n";
            bin += pregapSectors(pregapLength);
            cue += "    INDEX 01 " + position(bin.size() / sector) + "\n";
            bin += tones_[i];
        }
        if (leadOut) cue += "REM LEAD-OUT " + position(bin.size() / sector) + "\n";
        folder_.write("GAME.CUE", cue);
        // Gives the BIN's path and not the sheet's, so loadCdAudio has to find the CUE beside it.
        return folder_.write("GAME.BIN", bin);
    }

    // One file per track, the pre-gap at the start of each audio track's file; track 4 a WAV.
    std::string writeFilePerTrackImage() {
        std::string cue =
            "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
        folder_.write("Game (Track 1).bin", dataSectors(dataTrackSectors));
        for (size_t i = 0; i < 2; ++i) {
            const std::string name = "Game (Track " + std::to_string(i + 2) + ").bin";
            cue += "FILE \"" + name + "\" BINARY\n  TRACK 0" + std::to_string(i + 2) + " AUDIO\n";
            // Positions count from the start of each file, so INDEX 01 is 00:00:10 in both,
            // whatever came before.
            cue += "    INDEX 00 00:00:00\n    INDEX 01 " + position(pregapLength) + "\n";
            folder_.write(name, pregapSectors(pregapLength) + tones_[i]);
        }
        // The sheet's spelling differs in case from the file written next, so this track depends
        // on names matching without regard to case. It has no INDEX 00 and therefore no pre-gap.
        cue += "FILE \"game (track 4).wav\" WAVE\n  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n";
        folder_.write("Game (Track 4).WAV", readFixture("cdtone3.wav"));
        return folder_.write("Game.cue", cue);
    }

    // Mixes blocks until the track ends; the samples of all the blocks mixed.
    static std::vector<int16_t> mixUntilTrackEnds() {
        std::vector<int16_t> all;
        std::vector<int16_t> block(mixBlockSamples);
        // The guard ends the loop if a track does not finish; 10000 blocks of 1024 frames are
        // almost four minutes of sound. If no track is playing, the result is empty.
        for (int guard = 0; currentCdTrack() != 0 && guard < 10000; ++guard) {
            mixBlock(mixerState(), MixBlock(block.data(), mixBlockSamples));
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }

    // The track's tone at `gain`/256, then silence to the end of the last block.
    static void expectTone(const std::vector<int16_t>& mixed, const std::string& tone, int32_t gain,
                           const std::string& what) {
        const size_t toneSamples = tone.size() / 2;
        // The length is the tone rounded up to whole blocks, so the track must end in the very
        // block that takes its last sample. A tone of 280 ms has 24696 samples and needs 13 blocks
        // of 2048, which is 26624 samples. Asserting this first also keeps the indexes below in
        // range.
        ASSERT_EQ(mixed.size(), (toneSamples + mixBlockSamples - 1) / mixBlockSamples * mixBlockSamples)
            << what;
        for (size_t i = 0; i < toneSamples; ++i) {
            // Bytes are stored low first. The uint8_t casts prevent sign extension and the int16_t
            // cast restores the sign: 0x18 and 0xFC give 0xFC18, or -1000.
            const int32_t sample = int16_t(uint8_t(tone[2 * i]) | uint8_t(tone[2 * i + 1]) << 8);
            // The division truncates toward zero: -1000 at gain 100 must come out as -390.
            ASSERT_EQ(mixed[i], sample * gain / fullMasterLevel) << what << " sample " << i;
        }
        for (size_t i = toneSamples; i < mixed.size(); ++i)
            ASSERT_EQ(mixed[i], 0) << what << " sample " << i;
    }

    TempFolder folder_;
    std::vector<std::string> tones_;
};

TEST_F(CdAudioPlayback, EveryTrackOfEveryImageFormPlaysItsToneSampleForSample) {
    const struct {
        const char* what;
        std::function<std::string()> write;
    } images[] = {
        {"one BIN with a lead-out", [&] { return writeSingleFileImage(true); }},
        {"one BIN without a lead-out", [&] { return writeSingleFileImage(false); }},
        {"a file per track, a WAV among them", [&] { return writeFilePerTrackImage(); }},
    };
    for (const auto& image : images) {
        LogCapture log;
        loadCdAudio(image.write(), "");
        ASSERT_EQ(cdTrackCount(), 4) << image.what << "\n" << log.text();
        for (int32_t track = 2; track <= 4; ++track) {
            ASSERT_TRUE(playCdTrack(track)) << image.what;
            expectTone(mixUntilTrackEnds(), tones_[size_t(track - 2)], fullMasterLevel,
                       std::string(image.what) + " track " + std::to_string(track));
        }
        resetAudioLayer();
        mixerState().outputOpen = true;  // as in SetUp
    }
}

TEST_F(CdAudioPlayback, OnlyTheMasterLevelScalesTheTrack) {
    loadCdAudio(writeSingleFileImage(true), "");
    mixerState().masterLevel = 100;
    // Channel volumes of 0 would silence the track if they reached it.
    mixerState().channelVolume.fill(0);
    ASSERT_TRUE(playCdTrack(3));
    expectTone(mixUntilTrackEnds(), tones_[1], 100, "level 100");
    // At level 0 the track still has to be consumed and end; if silence held it up, the loop would
    // run into its guard and give too many samples.
    mixerState().masterLevel = 0;
    ASSERT_TRUE(playCdTrack(2));
    expectTone(mixUntilTrackEnds(), tones_[0], 0, "level 0");
}

TEST_F(CdAudioPlayback, APlayReplacesTheTrackAndAStopSilencesIt) {
    loadCdAudio(writeSingleFileImage(true), "");
    ASSERT_TRUE(playCdTrack(2));
    std::vector<int16_t> block(mixBlockSamples);
    // One block of track 2 is taken first, so anything left of it would show at the start of track
    // 4.
    mixBlock(mixerState(), MixBlock(block.data(), mixBlockSamples));
    ASSERT_TRUE(playCdTrack(4));
    expectTone(mixUntilTrackEnds(), tones_[2], fullMasterLevel, "track 4 after track 2");
    ASSERT_TRUE(playCdTrack(3));
    stopCdTrack();
    EXPECT_FALSE(isCdPlaying());
    mixBlock(mixerState(), MixBlock(block.data(), mixBlockSamples));
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t v) { return v == 0; }));
}

TEST_F(CdAudioPlayback, TracksThatDoNotExistOrHoldDataDoNotPlay) {
    loadCdAudio(writeSingleFileImage(true), "");
    for (int32_t track : {0, -1, 1, 5, 100}) {
        EXPECT_FALSE(playCdTrack(track)) << track;
        EXPECT_EQ(currentCdTrack(), 0) << track;
    }
}

TEST_F(CdAudioPlayback, ABinShorterThanItsSheetPlaysWhatIsThereAndEnds) {
    const std::string bin = writeSingleFileImage(true);
    const std::string whole = fileContents(bin);
    // Half of a tone is a multiple of 1176 bytes, 294 stereo frames, so the cut falls between
    // frames even if the sector count is odd.
    const size_t cut = whole.size() - tones_[2].size() / 2;  // half of track 4 is missing
    folder_.write("GAME.BIN", whole.substr(0, cut));
    LogCapture log;
    loadCdAudio(bin, "");
    // The expected text is Dutch for track 4 lying (partly) past the end.
    EXPECT_NE(log.text().find("[cd] track 4 ligt (deels) voorbij het einde"), std::string::npos)
        << log.text();
    ASSERT_TRUE(playCdTrack(4));
    expectTone(mixUntilTrackEnds(), tones_[2].substr(0, tones_[2].size() / 2), fullMasterLevel,
               "half a track");
}

TEST_F(CdAudioPlayback, MissingOrUnusableFilesAreNamedAndTheirTracksStaySilent) {
    writeFilePerTrackImage();
    std::remove((folder_.path() + "/Game (Track 3).bin").c_str());
    folder_.write("Game (Track 4).WAV", readFixture("stereo16.wav"));  // 11025 Hz: not CD audio
    LogCapture log;
    loadCdAudio(folder_.path() + "/Game.cue", "");
    EXPECT_NE(log.text().find("Game (Track 3).bin ontbreekt"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("game (track 4).wav ontbreekt of is geen cd-geluid"), std::string::npos);
    // The tracks without a usable file keep their numbers, so the count stays 4 and track 2 is
    // still found under its own number.
    EXPECT_EQ(cdTrackCount(), 4);
    EXPECT_FALSE(playCdTrack(3));
    EXPECT_FALSE(playCdTrack(4));
    ASSERT_TRUE(playCdTrack(2));
    expectTone(mixUntilTrackEnds(), tones_[0], fullMasterLevel, "track 2");
}

TEST_F(CdAudioPlayback, TheSheetIsFoundBesideTheImageInAnyLetterCase) {
    const std::string bin = writeSingleFileImage(true);
    std::rename((folder_.path() + "/GAME.CUE").c_str(), (folder_.path() + "/game.cue").c_str());
    // The sheet still names GAME.BIN, which is now gone; sheet and image are tied together by
    // their shared new name.
    std::rename(bin.c_str(), (folder_.path() + "/renamed.bin").c_str());
    std::rename((folder_.path() + "/game.cue").c_str(), (folder_.path() + "/renamed.cue").c_str());
    loadCdAudio(folder_.path() + "/renamed.bin", "");
    EXPECT_EQ(cdTrackCount(), 4);  // the one-file sheet plays from the image it was found for
    ASSERT_TRUE(playCdTrack(2));
    expectTone(mixUntilTrackEnds(), tones_[0], fullMasterLevel, "renamed image");
}

TEST_F(CdAudioPlayback, AFilePerTrackImageIsFoundThroughTheBinOfItsDataTrack) {
    writeFilePerTrackImage();
    loadCdAudio(folder_.path() + "/Game (Track 1).bin", "");  // as unpacking the data track reports it
    EXPECT_EQ(cdTrackCount(), 4);
    ASSERT_TRUE(playCdTrack(3));
    expectTone(mixUntilTrackEnds(), tones_[1], fullMasterLevel, "track 3");
}

TEST_F(CdAudioPlayback, WithoutASheetThereAreNoTracks) {
    LogCapture log;
    loadCdAudio(folder_.path() + "/TOVRANK_1.BIN", folder_.path());
    EXPECT_EQ(cdTrackCount(), 0);
    EXPECT_FALSE(playCdTrack(2));
}

TEST_F(CdAudioPlayback, WithoutAnOutputDeviceATrackEndsAfterItsLengthOnTheEngineClock) {
    session().headlessMode = true;
    // SetUp had marked the output as open. No block is mixed in this test, so time passing on the
    // engine clock is what ends the track.
    mixerState().outputOpen = false;
    loadCdAudio(writeSingleFileImage(true), "");
    ASSERT_TRUE(playCdTrack(3));
    // 21 sectors are 49392 bytes, at 176400 bytes per second: the track still plays at 270 ms and
    // has ended at 280.
    const uint32_t lengthMs = uint32_t(tones_[1].size() * 1000 / cdBytesPerSecond);  // 280 ms
    advanceEngineClock(lengthMs - 10);
    EXPECT_TRUE(isCdPlaying());
    advanceEngineClock(10);
    EXPECT_FALSE(isCdPlaying());
    EXPECT_EQ(currentCdTrack(), 0);
}

// A drive whose sectors are the image's bytes; reads past a given sector fail.
class FakeCdDrive final : public platform::CdDrive {
  public:
    FakeCdDrive(std::string image, std::vector<platform::CdTocEntry> toc, uint32_t failFrom)
        : image_(std::move(image)), toc_(std::move(toc)), failFrom_(failFrom) {}
    std::optional<std::vector<platform::CdTocEntry>> readTableOfContents() override { return toc_; }
    bool readAudioSectors(uint32_t firstSector, std::span<uint8_t> out) override {
        const size_t count = out.size() / sector;
        // A request is refused as a whole if one of its sectors is at or past failFrom_ or outside
        // the image; there are no short reads.
        if (firstSector + count > failFrom_ || (firstSector + count) * sector > image_.size()) return false;
        std::copy_n(image_.begin() + std::ptrdiff_t(firstSector * sector), out.size(), out.begin());
        return true;
    }

  private:
    std::string image_;
    std::vector<platform::CdTocEntry> toc_;
    uint32_t failFrom_;
};

TEST_F(CdAudioPlayback, ADrivesAudioTracksPlayFromItsRawSectors) {
    const std::string image = fileContents(writeSingleFileImage(true));
    auto sectorOf = [&](size_t track) {  // index 1 of tracks 2 ... 4
        // Track 2 starts at 20 + 10 = 30. Each earlier audio track adds its pre-gap and tone, and
        // the final pre-gap is that of the track asked for, which must be 2 or higher.
        size_t at = dataTrackSectors;
        for (size_t i = 0; i < track - 2; ++i)
            at += pregapLength + tones_[i].size() / sector;
        return uint32_t(at + pregapLength);
    };
    const auto total = uint32_t(image.size() / sector);
    // A drive lists the pre-gap with the track before it: tracks 2 and 3 end with the next pre-gap.
    const std::vector<platform::CdTocEntry> toc = {{1, false, 0},
                                                   {2, true, sectorOf(2)},
                                                   {3, true, sectorOf(3)},
                                                   {4, true, sectorOf(4)},
                                                   {platform::cdLeadOutTrack, false, total}};
    installCdTrackTable(cdTrackTableFromDrive(std::make_unique<FakeCdDrive>(image, toc, total)));
    ASSERT_EQ(cdTrackCount(), 4);
    ASSERT_TRUE(playCdTrack(4));
    expectTone(mixUntilTrackEnds(), tones_[2], fullMasterLevel, "drive track 4");
    ASSERT_TRUE(playCdTrack(2));
    const std::vector<int16_t> mixed = mixUntilTrackEnds();
    const std::string withPregap = tones_[0] + pregapSectors(pregapLength);
    expectTone(mixed, withPregap, fullMasterLevel, "drive track 2 with the next pre-gap");
    EXPECT_FALSE(playCdTrack(1));

    // A drive that stops reading ends the track at that point.
    installCdTrackTable(cdTrackTableFromDrive(std::make_unique<FakeCdDrive>(image, toc, sectorOf(4) + 5)));
    ASSERT_TRUE(playCdTrack(4));
    const std::vector<int16_t> cut = mixUntilTrackEnds();
    // At most 5 sectors, 5880 samples, can be read. How many arrive depends on the size of the
    // requests, since one that touches the failing sector gives nothing, so the test asks just for
    // fewer samples than the tone has.
    EXPECT_LT(cut.size(), tones_[2].size() / 2);
}

}  // namespace
}  // namespace tovrank
