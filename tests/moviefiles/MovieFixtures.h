// Byte-level movie fixtures for the member decoders: member chunks in the older and newer record
// layouts, cast tables, cast library lists, scores and labels, on top of ContainerBuilder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "moviefiles/Movie.h"
#include "support/ContainerBuilder.h"

namespace tovrank::testing {

// Versions written into the configuration chunk for each record layout.
constexpr uint16_t olderLayoutVersion = 0x45D;
constexpr uint16_t newerLayoutVersion = 0x640;

// Container byte order and record layout of a fixture.
struct FileShape {
    bool littleEndian = false;
    bool olderLayout = false;
};
std::string describe(const FileShape& shape);
// The four combinations, for parameterised tests.
std::vector<FileShape> allFileShapes();

struct TestMember {
    TestMember(int32_t memberType = MemberType::empty, std::string memberName = {},
               std::optional<std::string> memberFileName = {}, std::vector<uint8_t> memberData = {},
               uint32_t memberInfoFlags = 0, int32_t memberScriptId = 0)
        : type(memberType),
          name(std::move(memberName)),
          fileName(std::move(memberFileName)),
          specificData(std::move(memberData)),
          infoFlags(memberInfoFlags),
          scriptId(memberScriptId) {}

    int32_t type = MemberType::empty;
    std::string name;
    std::optional<std::string> fileName;
    std::vector<uint8_t> specificData;
    uint32_t infoFlags = 0;
    int32_t scriptId = 0;
    // Info bytes used as given instead of the ones made from the fields above.
    std::optional<std::vector<uint8_t>> rawInfo;
    // Chunks owned by the member (BITD, CLUT, snd , STXT, RTE1, RTE2, VWSC).
    std::vector<TestChunk> data;
};

// The info of a member: header with flags and script id, string list with name and file name.
std::vector<uint8_t> memberInfo(const TestMember& member);
// A CASt payload in either layout.
std::vector<uint8_t> memberChunk(const TestMember& member, bool olderLayout);
// A VWCF payload of 100 bytes.
struct TestConfig {
    int16_t stageWidth = 640;
    int16_t stageHeight = 480;
    uint16_t firstMember = 1;
    uint16_t stageColor = 0;
    int16_t tempo = 15;
    int16_t defaultPalette = 0;
    int16_t defaultPaletteCastLib = 0;
};
std::vector<uint8_t> configChunk(const TestConfig& config, bool olderLayout);

struct TestCastListEntry {
    TestCastListEntry(std::string castName = {}, std::string castPath = {}, uint16_t castFirstMember = 1,
                      uint16_t castLastMember = 0, uint32_t tableId = 1024, bool hasRecord = true)
        : name(std::move(castName)),
          path(std::move(castPath)),
          firstMember(castFirstMember),
          lastMember(castLastMember),
          castTableId(tableId),
          withRecord(hasRecord) {}

    std::string name;
    std::string path;  // non-empty: external
    uint16_t firstMember = 1;
    uint16_t lastMember = 0;
    uint32_t castTableId = 1024;
    bool withRecord = true;
};
std::vector<uint8_t> castListChunk(const std::vector<TestCastListEntry>& entries);

// Score change streams.
struct TestChange {
    uint16_t offset;
    std::vector<uint8_t> bytes;
};
using TestFrame = std::vector<TestChange>;
std::vector<uint8_t> scoreChunk(uint16_t recordSize, uint16_t channelCount,
                                const std::vector<TestFrame>& frames);
struct TestLabel {
    uint16_t frame;
    std::string name;
};
std::vector<uint8_t> labelsChunk(const std::vector<TestLabel>& labels);

class MovieBuilder {
  public:
    explicit MovieBuilder(FileShape shape) : shape_(shape) {}

    TestConfig config;
    bool withConfig = true;

    // Appends a member slot to the cast table `castTableId`; returns its slot index.
    size_t add(TestMember member, uint32_t castTableId = 1024);
    // Appends an empty slot (index 0 in the table).
    void addEmptySlot(uint32_t castTableId = 1024);
    // Appends a raw cast table entry.
    void addRawSlot(uint32_t entry, uint32_t castTableId = 1024);
    // A chunk owned by the movie (VWSC, VWLB, MCsL) or any other chunk (owner 0: no key).
    void addChunk(std::string fourCC, std::vector<uint8_t> payload, uint32_t owner = 1024);

    std::vector<uint8_t> build() const;
    std::shared_ptr<ChunkFile> file(const std::string& path = "test/movie.dir") const;
    std::unique_ptr<Movie> load(const std::string& path = "test/movie.dir") const;

  private:
    struct Slot {
        std::optional<TestMember> member;
        uint32_t rawEntry = 0;
    };
    FileShape shape_;
    std::map<uint32_t, std::vector<Slot>> casts_;
    std::vector<std::pair<TestChunk, uint32_t>> chunks_;
};

}  // namespace tovrank::testing
