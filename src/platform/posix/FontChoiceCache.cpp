/*
 * Keeps font choices in a small text file and gives one back only while the files behind it have
 * the same stamps as when it was stored. The first find() or remember() loads the file, which is
 * taken whole or not at all: the setup line must match and each watched path must still have its
 * recorded stamp. find() then checks the font file itself at each hit. remember() replaces the
 * entry for its key and rewrites the whole file. chooseFontThroughCache() joins the two and runs
 * the costly choice only on a miss.
 */
#include "platform/posix/FontChoiceCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "platform/Platform.h"

namespace tovrank::platform {

namespace {

// Compared exactly when reading. A change to the layout of the lines needs a new text here, so
// that files in the former layout are rejected instead of misread.
constexpr std::string_view firstLine = "tovrank font choices 1";

// The text fields are separated by tabs and lines; a value holding either cannot be kept.
bool storable(std::string_view value) {
    return value.find_first_of("\t\n") == std::string_view::npos;
}

// Empty parts are kept and the result has at least one part, so fields[0] exists for any line.
// "a\t\tb" gives "a", "" and "b". The parts are views and live no longer than the text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "12x" stops early and fails, as does a value too large
    // for the type.
    return error == std::errc() && stop == end && !text.empty();
}

bool parseFlag(std::string_view text, bool& value) {
    if (text != "0" && text != "1") return false;
    value = text == "1";
    return true;
}

// "-" for a missing path, else "size.seconds.nanoseconds".
std::string stampText(const PathStamp& stamp) {
    if (!stamp.exists) return "-";
    return std::to_string(stamp.size) + "." + std::to_string(stamp.modifiedSeconds) + "." +
           std::to_string(stamp.modifiedNanoseconds);
}

// "120.50.7" gives size 120, seconds 50 and nanoseconds 7. On failure the stamp may be half
// filled; parse() then drops the whole file.
bool parseStamp(std::string_view text, PathStamp& stamp) {
    stamp = PathStamp{};
    if (text == "-") return true;
    const std::vector<std::string_view> parts = split(text, '.');
    stamp.exists = true;
    return parts.size() == 3 && parseNumber(parts[0], stamp.size) &&
           parseNumber(parts[1], stamp.modifiedSeconds) && parseNumber(parts[2], stamp.modifiedNanoseconds);
}

// The whole text of a regular file (not of a folder or a device), or nothing.
std::optional<std::string> regularFileText(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat info {};
    // Asked of the open descriptor, not of the path, so the answer holds for the very file that is
    // read. An empty regular file gives an empty text, not nothing.
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        text.emplace();
        char buffer[4096];
        while (true) {
            const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            if (got < 0) {
                text.reset();
                break;
            }
            if (got == 0) break;
            text->append(buffer, size_t(got));
        }
    }
    ::close(descriptor);
    return text;
}

bool sameKey(const FontChoiceKey& a, const FontChoiceKey& b) {
    return a.face == b.face && a.bold == b.bold && a.italic == b.italic;
}

}  // namespace

PathStamp stampOf(const std::string& path) {
    struct stat info {};
    PathStamp stamp;
    // Any failure of stat counts as absence, not only a missing path. Symbolic links are followed,
    // so the stamp is that of the target.
    if (::stat(path.c_str(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.size = int64_t(info.st_size);
    stamp.modifiedSeconds = int64_t(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = int64_t(info.st_mtim.tv_nsec);
    return stamp;
}

FontChoiceCache::FontChoiceCache(std::string path, std::string setup)
    : path_(std::move(path)), setup_(std::move(setup)) {}

void FontChoiceCache::loadOnce() {
    if (loaded_) return;
    // Set first, so the file is read at most once per object, whatever comes of it.
    loaded_ = true;
    if (path_.empty()) return;
    const std::optional<std::string> text = regularFileText(path_);
    if (!text) return;
    // A file that cannot be read whole, or whose configuration changed since, holds no choice.
    if (!parse(*text) || !stillCurrent()) {
        // parse() may have added lines before it failed, and these must not be found.
        watched_.clear();
        entries_.clear();
        return;
    }
    current_ = true;
}

bool FontChoiceCache::parse(const std::string& text) {
    const std::vector<std::string_view> lines = split(text, '\n');
    // Another setup makes this line differ, which rejects the file before any choice is read.
    if (lines.size() < 2 || lines[0] != firstLine || lines[1] != "setup\t" + setup_) return false;
    for (size_t i = 2; i < lines.size(); ++i) {
        // The newline that ends the last line leaves an empty part after it.
        if (lines[i].empty()) continue;
        const std::vector<std::string_view> fields = split(lines[i], '\t');
        // The path comes last. A line with an unknown first word or another number of fields
        // rejects the whole file.
        if (fields[0] == "watch" && fields.size() == 3) {
            Watched watched;
            if (!parseStamp(fields[1], watched.stamp)) return false;
            watched.path = fields[2];
            watched_.push_back(std::move(watched));
        } else if (fields[0] == "choice" && fields.size() == 9) {
            Entry entry;
            if (!parseFlag(fields[1], entry.key.bold) || !parseFlag(fields[2], entry.key.italic) ||
                !parseNumber(fields[3], entry.choice.index) || !parseNumber(fields[4], entry.choice.weight) ||
                !parseNumber(fields[5], entry.choice.slant) || !parseStamp(fields[6], entry.fileStamp) ||
                fields[8].empty())
                return false;
            entry.key.face = fields[7];
            entry.choice.file = fields[8];
            entries_.push_back(std::move(entry));
        } else {
            return false;
        }
    }
    return true;
}

// Runs only at loading: a watched path that changes later in the run is noticed by the next run.
// With no watched paths the answer is true.
bool FontChoiceCache::stillCurrent() const {
    return std::all_of(watched_.begin(), watched_.end(),
                       [](const Watched& watched) { return stampOf(watched.path) == watched.stamp; });
}

std::optional<FontChoice> FontChoiceCache::find(const FontChoiceKey& key) {
    loadOnce();
    for (const Entry& entry : entries_)
        if (sameKey(entry.key, key)) {
            // The stale entry stays in the list; remember() replaces it once the caller has chosen
            // anew.
            if (stampOf(entry.choice.file) != entry.fileStamp) return std::nullopt;
            return entry.choice;
        }
    return std::nullopt;
}

void FontChoiceCache::remember(const FontChoiceKey& key, const FontChoiceMade& made) {
    // Needed before the current_ test below: without it, choices still valid in the file would be
    // cleared and overwritten.
    loadOnce();
    if (!storable(key.face) || !storable(made.choice.file) || made.choice.file.empty()) return;
    if (!current_) {
        // The first choice under this configuration: the paths it depends on as they are now.
        entries_.clear();
        watched_.clear();
        for (const std::string& path : made.watchedPaths)
            if (storable(path)) watched_.push_back({path, stampOf(path)});
        current_ = true;
    }
    // Keeps one entry per key, which lets find() stop at the first match.
    std::erase_if(entries_, [&](const Entry& entry) { return sameKey(entry.key, key); });
    entries_.push_back({key, made.choice, stampOf(made.choice.file)});
    write();
}

void FontChoiceCache::write() const {
    // With an empty path the choices still serve this object from memory; only the file is left
    // out.
    if (path_.empty() || !storable(setup_)) return;
    std::string text = std::string(firstLine) + "\nsetup\t" + setup_ + "\n";
    for (const Watched& watched : watched_)
        text += "watch\t" + stampText(watched.stamp) + "\t" + watched.path + "\n";
    for (const Entry& entry : entries_)
        text += "choice\t" + std::string(entry.key.bold ? "1" : "0") + "\t" + (entry.key.italic ? "1" : "0") +
                "\t" + std::to_string(entry.choice.index) + "\t" + std::to_string(entry.choice.weight) +
                "\t" + std::to_string(entry.choice.slant) + "\t" + stampText(entry.fileStamp) + "\t" +
                entry.key.face + "\t" + entry.choice.file + "\n";
    // Written beside the file and moved over it, so that another player starting meanwhile reads
    // either the old file or the new one.
    const size_t slash = path_.rfind('/');
    // For a path such as "/choices" the slash is at 0 and there is no folder to create.
    if (slash != std::string::npos && slash > 0) createFolder(path_.substr(0, slash));
    // The process number keeps two running programs from writing the same temporary file:
    // "/a/choices" in process 42 gives "/a/choices.42.new". Being in the same folder, it can be
    // renamed over the old file in one step.
    const std::string temporary = path_ + "." + std::to_string(::getpid()) + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // A failed write, as on a full disk, ends here and leaves the old file as it was. The
        // block closes the stream before the rename.
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), path_.c_str()) != 0) std::remove(temporary.c_str());
}

std::optional<FontChoice> chooseFontThroughCache(
    FontChoiceCache& cache, const FontChoiceKey& key,
    const std::function<std::optional<FontChoiceMade>()>& choose) {
    if (auto remembered = cache.find(key)) return remembered;
    std::optional<FontChoiceMade> made = choose();
    // A failed choice is not remembered, so the next request for this key asks again.
    if (!made) return std::nullopt;
    cache.remember(key, *made);
    return made->choice;
}

}  // namespace tovrank::platform
