/*
 * Builds movie files in memory byte by byte, so that a test can say what a movie holds and then
 * check what the loader makes of it. The free functions each turn plain test structs into one
 * chunk payload. MovieBuilder collects members, raw slots and extra chunks; build() makes their
 * payloads, adds them to a ContainerBuilder and ties them to owners with keys, file() parses the
 * result and load() goes on to a Movie. Payload numbers are big-endian in every shape: the shape's
 * byte order goes to ContainerBuilder alone.
 */
#include "moviefiles/MovieFixtures.h"

namespace tovrank::testing {

namespace {

// Overwrites two bytes in place, high byte first. The buffer must already reach at + 2, as nothing
// here grows it.
void put16At(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

void put32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A string list: C offsets, the end value, then the items.
std::vector<uint8_t> stringList(const std::vector<std::vector<uint8_t>>& items) {
    // Offsets count from the start of the item data, and item i runs from offset i to offset i +
    // 1. Items of 0 and 5 bytes give the count 2 and the offsets 0, 0, 5.
    std::vector<uint8_t> out;
    appendBE16(out, uint16_t(items.size()));
    uint32_t offset = 0;
    for (const auto& item : items) {
        appendBE32(out, offset);
        offset += uint32_t(item.size());
    }
    appendBE32(out, offset);
    for (const auto& item : items)
        out.insert(out.end(), item.begin(), item.end());
    return out;
}

std::vector<uint8_t> pascalText(const std::string& text) {
    // The length is a single byte, so it matches the text only up to 255 bytes.
    std::vector<uint8_t> out = {uint8_t(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

}  // namespace

std::string describe(const FileShape& shape) {
    return std::string(shape.littleEndian ? "Xfir" : "Rifx") + (shape.olderLayout ? "Older" : "Newer");
}

std::vector<FileShape> allFileShapes() {
    return {{false, false}, {false, true}, {true, false}, {true, true}};
}

std::vector<uint8_t> memberInfo(const TestMember& member) {
    if (member.rawInfo) return *member.rawInfo;
    std::vector<uint8_t> info(20, 0);
    // The header states its own length, which is also where the string list begins.
    put32At(info, 0, 20);
    put32At(info, 12, member.infoFlags);
    put32At(info, 16, uint32_t(member.scriptId));
    // The name is item 1 and the file name item 3; empty items fill positions 0 and 2. Without a
    // file name the list stops after item 1.
    std::vector<std::vector<uint8_t>> items = {{}, pascalText(member.name)};
    if (member.fileName) {
        items.push_back({});
        items.push_back(pascalText(*member.fileName));
    }
    auto list = stringList(items);
    info.insert(info.end(), list.begin(), list.end());
    return info;
}

std::vector<uint8_t> memberChunk(const TestMember& member, bool olderLayout) {
    const std::vector<uint8_t> info = memberInfo(member);
    std::vector<uint8_t> out;
    if (olderLayout) {
        // The length also covers the type and flags bytes: 17 bytes of specific data give 19. The
        // specific data precedes the info here and follows it in the newer layout, and the type
        // has to fit in one byte.
        appendBE16(out, uint16_t(member.specificData.size() + 2));
        appendBE32(out, uint32_t(info.size()));
        out.push_back(uint8_t(member.type));
        out.push_back(0);  // flags
        out.insert(out.end(), member.specificData.begin(), member.specificData.end());
        out.insert(out.end(), info.begin(), info.end());
    } else {
        appendBE32(out, uint32_t(member.type));
        appendBE32(out, uint32_t(info.size()));
        appendBE32(out, uint32_t(member.specificData.size()));
        out.insert(out.end(), info.begin(), info.end());
        out.insert(out.end(), member.specificData.begin(), member.specificData.end());
    }
    return out;
}

std::vector<uint8_t> configChunk(const TestConfig& config, bool olderLayout) {
    std::vector<uint8_t> out(100, 0);
    put16At(out, 4, 0);
    put16At(out, 6, 0);
    put16At(out, 8, uint16_t(config.stageHeight));
    put16At(out, 10, uint16_t(config.stageWidth));
    put16At(out, 12, config.firstMember);
    put16At(out, 26, config.stageColor);
    put16At(out, 36, olderLayout ? olderLayoutVersion : newerLayoutVersion);
    put16At(out, 54, uint16_t(config.tempo));
    if (olderLayout) {
        // This layout has no field for the palette's cast library, so that setting is dropped.
        put16At(out, 70, uint16_t(config.defaultPalette));
    } else {
        put16At(out, 76, uint16_t(config.defaultPaletteCastLib));
        put16At(out, 78, uint16_t(config.defaultPalette));
    }
    return out;
}

std::vector<uint8_t> castListChunk(const std::vector<TestCastListEntry>& entries) {
    constexpr uint16_t itemsPerLibrary = 4;
    // Item 0 is a filler. Library n, counted from 0, then has its name at item 1 + 4n and its
    // record at item 4 + 4n.
    std::vector<std::vector<uint8_t>> items = {{}};
    for (const TestCastListEntry& entry : entries) {
        items.push_back(entry.name.empty() ? std::vector<uint8_t>{} : pascalText(entry.name));
        items.push_back(entry.path.empty() ? std::vector<uint8_t>{} : pascalText(entry.path));
        items.push_back({0, 0});
        std::vector<uint8_t> record;
        if (entry.withRecord) {
            appendBE16(record, entry.firstMember);
            appendBE16(record, entry.lastMember);
            appendBE32(record, entry.castTableId);
        }
        items.push_back(record);
    }
    // Without records, the list ends before the last library's record item.
    if (!entries.empty() && !entries.back().withRecord) items.pop_back();
    std::vector<uint8_t> out;
    appendBE32(out, 12);
    appendBE16(out, 0);
    appendBE16(out, uint16_t(entries.size()));
    appendBE16(out, itemsPerLibrary);
    appendBE16(out, 0);
    auto list = stringList(items);
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

std::vector<uint8_t> scoreChunk(uint16_t recordSize, uint16_t channelCount,
                                const std::vector<TestFrame>& frames) {
    std::vector<uint8_t> out(20, 0);
    put32At(out, 4, 20);
    put32At(out, 8, uint32_t(frames.size()));
    put16At(out, 14, recordSize);
    put16At(out, 16, channelCount);
    for (const TestFrame& frame : frames) {
        // A frame's length includes its own two bytes and a 4-byte head per change: one change of
        // 2 bytes gives 2 + 4 + 2 = 8, a frame without changes gives 2.
        size_t length = 2;
        for (const TestChange& change : frame)
            length += 4 + change.bytes.size();
        appendBE16(out, uint16_t(length));
        for (const TestChange& change : frame) {
            appendBE16(out, uint16_t(change.bytes.size()));
            appendBE16(out, change.offset);
            out.insert(out.end(), change.bytes.begin(), change.bytes.end());
        }
    }
    // The total size is known only now that the frames are appended.
    put32At(out, 0, uint32_t(out.size()));
    return out;
}

std::vector<uint8_t> labelsChunk(const std::vector<TestLabel>& labels) {
    std::vector<uint8_t> out;
    appendBE16(out, uint16_t(labels.size()));
    uint16_t offset = 0;
    for (const TestLabel& label : labels) {
        appendBE16(out, label.frame);
        appendBE16(out, offset);
        offset = uint16_t(offset + label.name.size());
    }
    // The closing entry marks the end of the last name: names of 1 and 3 bytes have offsets 0 and
    // 1 and the end value 4.
    appendBE16(out, 0);
    appendBE16(out, offset);
    for (const TestLabel& label : labels)
        out.insert(out.end(), label.name.begin(), label.name.end());
    return out;
}

size_t MovieBuilder::add(TestMember member, uint32_t castTableId) {
    auto& slots = casts_[castTableId];
    slots.push_back({std::move(member), 0});
    return slots.size() - 1;
}

void MovieBuilder::addEmptySlot(uint32_t castTableId) {
    casts_[castTableId].push_back({std::nullopt, 0});
}

void MovieBuilder::addRawSlot(uint32_t entry, uint32_t castTableId) {
    casts_[castTableId].push_back({std::nullopt, entry});
}

void MovieBuilder::addChunk(std::string fourCC, std::vector<uint8_t> payload, uint32_t owner) {
    chunks_.push_back({{std::move(fourCC), std::move(payload)}, owner});
}

std::vector<uint8_t> MovieBuilder::build() const {
    ContainerBuilder container(shape_.littleEndian);
    if (withConfig) {
        // The configuration is added first, so the first member record gets the index right after
        // it; a test that computes a record's index depends on this.
        uint32_t index = container.add("VWCF", configChunk(config, shape_.olderLayout));
        container.key(index, 1024, "VWCF");
    }
    for (const auto& [tableId, slots] : casts_) {
        std::vector<uint8_t> table;
        for (const Slot& slot : slots) {
            if (!slot.member) {
                appendBE32(table, slot.rawEntry);
                continue;
            }
            // The table stores chunk indexes, so a member has to be added before its table. Its
            // data chunks are keyed to the member's index, not to the table id.
            const uint32_t memberIndex = container.add("CASt", memberChunk(*slot.member, shape_.olderLayout));
            for (const TestChunk& data : slot.member->data) {
                uint32_t dataIndex = container.add(data.fourCC, data.payload);
                container.key(dataIndex, memberIndex, data.fourCC);
            }
            appendBE32(table, memberIndex);
        }
        uint32_t tableIndex = container.add("CAS*", table);
        container.key(tableIndex, tableId, "CAS*");
    }
    for (const auto& [chunk, owner] : chunks_) {
        uint32_t index = container.add(chunk.fourCC, chunk.payload);
        if (owner != 0) container.key(index, owner, chunk.fourCC);
    }
    return container.build();
}

std::shared_ptr<ChunkFile> MovieBuilder::file(const std::string& path) const {
    return parseChunkFile(path, build());
}

std::unique_ptr<Movie> MovieBuilder::load(const std::string& path) const {
    auto chunkFile = file(path);
    return chunkFile ? loadMovieFromFile(chunkFile) : nullptr;
}

}  // namespace tovrank::testing
