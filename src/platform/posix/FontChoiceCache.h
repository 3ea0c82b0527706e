// The font file fontconfig chose for each requested face, kept between runs so that a start-up
// does not load fontconfig's whole configuration (the larger part of a first frame's time) to get
// the same answer again. A remembered choice counts only while everything it came from is as it
// was: the library and the environment it reads (the `setup`), fontconfig's configuration files and
// font folders (size and modification time of each, or their absence), and the font file itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovrank::platform {

struct FontChoiceKey {
    std::string face;
    bool bold = false;
    bool italic = false;
};

// What fontconfig chose: the face's file and index in it, and the weight and slant it has.
struct FontChoice {
    std::string file;
    int32_t index = 0;
    int32_t weight = 0;
    int32_t slant = 0;
};

// A choice with the paths whose change could change it.
struct FontChoiceMade {
    FontChoice choice;
    std::vector<std::string> watchedPaths;
};

// A file's size and modification time, or its absence.
struct PathStamp {
    bool exists = false;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const PathStamp&) const = default;
};
PathStamp stampOf(const std::string& path);

class FontChoiceCache {
  public:
    // The cache kept in the file at `path` (nothing kept when empty), valid under `setup`.
    FontChoiceCache(std::string path, std::string setup);

    // The remembered choice when nothing it came from has changed.
    std::optional<FontChoice> find(const FontChoiceKey& key);
    // Remembers a choice and writes the file. Choices made under another configuration go.
    void remember(const FontChoiceKey& key, const FontChoiceMade& made);

  private:
    struct Entry {
        FontChoiceKey key;
        FontChoice choice;
        PathStamp fileStamp;
    };
    struct Watched {
        std::string path;
        PathStamp stamp;
    };
    void loadOnce();
    bool parse(const std::string& text);
    bool stillCurrent() const;
    void write() const;

    std::string path_;
    std::string setup_;
    bool loaded_ = false;
    bool current_ = false;  // the file's choices were made under today's configuration
    std::vector<Watched> watched_;
    std::vector<Entry> entries_;
};

// The choice for the key: the cache's when it holds a current one, else `choose`'s, remembered.
std::optional<FontChoice> chooseFontThroughCache(
    FontChoiceCache& cache, const FontChoiceKey& key,
    const std::function<std::optional<FontChoiceMade>()>& choose);

}  // namespace tovrank::platform
