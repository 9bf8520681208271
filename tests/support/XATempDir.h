// A fresh folder for one test, removed with everything in it when the test ends: the one
// temporary folder of the end-to-end tests of both programs.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace xatest {

class TempDir {
  public:
    // A folder named <prefix>-XXXXXX under base; ok() says whether it was made.
    explicit TempDir(const std::string &base = "/tmp", const std::string &prefix = "xattr-test") {
        std::string pattern = base + "/" + prefix + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) {
            path_ = buffer.data();
        }
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

    // Writes a file with the given contents (making the folders on its way) and returns its path.
    std::string file(const std::string &name, const std::string &contents = "") const {
        std::string full = *this / name;
        MakeParents(full);
        std::ofstream(full, std::ios::binary) << contents;
        return full;
    }

    // Makes a folder with its parents and returns its path.
    std::string folder(const std::string &name) const {
        std::string full = *this / name;
        std::error_code ignored;
        std::filesystem::create_directories(full, ignored);
        return full;
    }

    // Makes a symbolic link at name that points at target, taken as it is.
    void link(const std::string &name, const std::string &target) const {
        std::string full = *this / name;
        MakeParents(full);
        std::filesystem::create_symlink(target, full);
    }

  private:
    static void MakeParents(const std::string &full) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ignored);
    }

    std::string path_;
};

} // namespace xatest
