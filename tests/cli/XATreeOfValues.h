// Generated trees of files with odd names and odd attributes, for the round trips of dumps,
// restores and copies: the same seed gives the same tree. Names hold spaces, newlines, quotes,
// "=", "\", a leading "#" and bytes that are not UTF-8; values are empty, all 256 byte values,
// runs of NUL, a trailing NUL, text over several lines, text that looks like an encoding, and
// (where the filesystem takes it) 64 KiB.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "support/XATableRows.h"

namespace xatest {

// The user. attributes of each entry of a tree, by the entry's path from the tree's folder.
using TreeAttributes = std::map<std::string, std::map<std::string, std::string>>;

struct TreeOfValues {
    std::vector<std::string> folders; // below the top, parents first
    TreeAttributes attributes;        // of every entry, folders and the top included
};

// Where the trees of a suite are made: the test folder's filesystem and, for values past a
// block, tmpfs. A suite over them is instantiated with testing::ValuesIn(kPlaces) and RowName.
struct Place {
    const char *name;
    const char *base;
};

inline void PrintTo(const Place &place, std::ostream *os) {
    *os << place.name;
}

inline const Place kPlaces[] = {{"TestFolder", "/tmp"}, {"Tmpfs", "/dev/shm"}};

// The size of the large value, past what one block of most filesystems holds.
constexpr size_t kLargeValue = size_t{64} * 1024;

inline std::string AllByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// Whether an attribute of size bytes can be set in folder.
inline bool TakesValuesOf(const std::string &folder, size_t size) {
    std::string probe = folder + "/.size-probe";
    int fd = open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::string value(size, 'v');
    bool ok = fsetxattr(fd, "user.size", value.data(), value.size(), 0) == 0;
    close(fd);
    unlink(probe.c_str());
    return ok;
}

// The tree of seed; big adds a value of 64 KiB to one file.
inline TreeOfValues MakeTreeOfValues(unsigned seed, bool big) {
    using namespace std::string_literals;
    static const std::vector<std::string> kNames = {
        "plain",       "sp ace",   "new\nline", "q\"uote",  "'single'", "eq=ual",
        "back\\slash", "\xff\xfe", "#hash",     "tab\tbed", "-dash",    "\xc3\xa9t\xc3\xa9"};
    static const std::vector<std::string> kValues = {
        ""s,
        AllByteValues(),
        "\0\0\0"s,
        "abc\0"s,
        "one\ntwo\n"s,
        "say \"hi\" \\ back"s,
        "0x41"s,
        "0sAA=="s,
        " leading space"s,
        "h\xc3\xa9llo"s,
        "a\0b\0\0c"s,
        "\xff"s,
    };
    std::mt19937 random(seed);
    auto pick = [&](const std::vector<std::string> &from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    TreeOfValues tree;
    std::vector<std::string> places = {"top"};
    tree.attributes["top"]["user.top"] = "t";
    for (int index = 0; index < 3; ++index) {
        std::string folder = pick(places) + "/d" + std::to_string(index) + pick(kNames);
        tree.folders.push_back(folder);
        places.push_back(folder);
    }
    for (int index = 0; index < 10; ++index) {
        std::string file = pick(places) + "/" + std::to_string(index) + pick(kNames);
        auto &attributes = tree.attributes[file];
        int count = std::uniform_int_distribution<int>(0, 4)(random);
        for (int at = 0; at < count; ++at) {
            std::string value = pick(kValues);
            if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
                // A few random bytes of random length beside the fixed ones.
                value.clear();
                int length = std::uniform_int_distribution<int>(1, 40)(random);
                for (int byte = 0; byte < length; ++byte) {
                    value.push_back(static_cast<char>(random() & 0xff));
                }
            }
            attributes["user." + pick(kNames) + std::to_string(at)] = value;
        }
    }
    // Every fixed value and name at least once, on one file of its own.
    auto &every = tree.attributes["top/every"];
    for (size_t index = 0; index < kValues.size(); ++index) {
        every["user." + kNames[index % kNames.size()] + "#" + std::to_string(index)] =
            kValues[index];
    }
    if (big) {
        std::string large(kLargeValue, '\0');
        for (size_t index = 0; index < large.size(); ++index) {
            large[index] = static_cast<char>((index * 7) & 0xff);
        }
        every["user.large"] = large;
    }
    return tree;
}

// Makes the tree's folders and files under root; with values, its attributes too. False on any
// failure.
inline bool BuildTree(const std::string &root, const TreeOfValues &tree, bool values) {
    std::error_code error;
    std::filesystem::create_directories(root + "/top", error);
    for (const auto &folder : tree.folders) {
        std::string full = root;
        full.append("/").append(folder);
        if (mkdir(full.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    for (const auto &[path, attributes] : tree.attributes) {
        std::string full = root;
        full.append("/").append(path);
        struct stat status;
        if (stat(full.c_str(), &status) != 0) {
            int fd = open(full.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) {
                return false;
            }
            close(fd);
        }
        for (const auto &[name, value] : attributes) {
            if (values &&
                setxattr(full.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
                return false;
            }
        }
    }
    return true;
}

// The user. attributes of every entry below root (root's own folder names included), as found.
inline TreeAttributes ReadTree(const std::string &root) {
    TreeAttributes found;
    auto readEntry = [&](const std::filesystem::path &entry) {
        std::string relative = std::filesystem::relative(entry, root).string();
        auto &attributes = found[relative];
        for (const std::string &name : UserXattrNames(entry.string())) {
            attributes[name] = GetXattr(entry.string(), name).value_or("(unreadable)");
        }
        if (attributes.empty()) {
            found.erase(relative);
        }
    };
    readEntry(root + "/top");
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root + "/top")) {
        readEntry(entry.path());
    }
    return found;
}

// The tree's attributes without the entries that have none, as ReadTree gives them.
inline TreeAttributes Expected(const TreeOfValues &tree) {
    TreeAttributes expected;
    for (const auto &[path, attributes] : tree.attributes) {
        if (!attributes.empty()) {
            expected[path] = attributes;
        }
    }
    return expected;
}

} // namespace xatest
