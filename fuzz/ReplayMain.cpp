// Runs a fuzz target's entry point once over every file of the folders (or files) named on the
// command line, so any compiler can prove that a target builds and survives its seeds and the
// inputs that once crashed it. A crash ends the run like it would end the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool replayFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replay %s (%zu bytes)\n", path.string().c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

// Files of a folder in name order, so runs are repeatable.
std::vector<fs::path> filesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    size_t replayed = 0;
    bool allRead = true;
    for (int i = 1; i < argc; ++i) {
        const fs::path target = argv[i];
        if (fs::is_directory(target)) {
            for (const fs::path& file : filesUnder(target)) {
                allRead = replayFile(file) && allRead;
                ++replayed;
            }
        } else if (fs::is_regular_file(target)) {
            allRead = replayFile(target) && allRead;
            ++replayed;
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            allRead = false;
        }
    }
    std::fprintf(stderr, "replayed %zu inputs\n", replayed);
    // No input at all means the seeds were not generated: a failure, not a pass.
    return allRead && replayed > 0 ? 0 : 1;
}
