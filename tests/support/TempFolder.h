// A fresh temporary folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tovrank {

class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("tovrank-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // UTF-8, in the system's own form (with "\" on Windows) like the paths the engine makes.
    std::string path() const { return utf8(path_); }
    // Writes `content` to the relative path ("/" between folders), creating its folders.
    std::string write(const std::string& relative, const std::string& content) {
        auto file =
            path_ / std::filesystem::path(std::u8string(relative.begin(), relative.end())).make_preferred();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return utf8(file);
    }

  private:
    static std::string utf8(const std::filesystem::path& path) {
        std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    std::filesystem::path path_;
};

}  // namespace tovrank
