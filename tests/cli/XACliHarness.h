// Running xattr on real files: a fresh temporary folder (support/XATempDir.h), the run with its
// exact standard output, standard error and exit status (support/XAProgramRun.h), and real
// extended attributes set and read around it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/XAProgramRun.h"
#include "support/XATempDir.h"

namespace xatest {

inline bool SetXattr(const std::string &path, const std::string &name, const std::string &value) {
    return setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// The value of name on path, or nothing when the file lacks it.
inline std::optional<std::string> GetXattr(const std::string &path, const std::string &name) {
    ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) {
        return std::nullopt;
    }
    std::string value(static_cast<size_t>(size), '\0');
    ssize_t got = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0) {
        return std::nullopt;
    }
    value.resize(static_cast<size_t>(got));
    return value;
}

// The names of path that begin with "user." (a filesystem may add names of its own).
inline std::vector<std::string> UserXattrNames(const std::string &path) {
    std::vector<std::string> names;
    ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) {
        return names;
    }
    std::string list(static_cast<size_t>(size), '\0');
    size = listxattr(path.c_str(), list.data(), list.size());
    for (size_t at = 0; size > 0 && at < static_cast<size_t>(size);) {
        std::string name(list.c_str() + at);
        if (name.rfind("user.", 0) == 0) {
            names.push_back(name);
        }
        at += name.size() + 1;
    }
    return names;
}

// Whether files in folder take user. attributes.
inline bool UserXattrsSupported(const std::string &folder) {
    // A name of its own, so that tests probing one folder side by side do not race.
    std::string pattern = folder + "/.xattr-probe-XXXXXX";
    std::vector<char> probe(pattern.begin(), pattern.end());
    probe.push_back('\0');
    int fd = mkstemp(probe.data());
    if (fd < 0) {
        return false;
    }
    bool ok = fsetxattr(fd, "user.probe", "1", 1, 0) == 0;
    close(fd);
    unlink(probe.data());
    return ok;
}

// Every name of path, in the order the system lists them (the snapshot's order).
inline std::vector<std::string> ListedNames(const std::string &path) {
    std::vector<std::string> names;
    std::string list(65536, '\0');
    ssize_t size = listxattr(path.c_str(), list.data(), list.size());
    for (ssize_t at = 0; at < size;) {
        names.emplace_back(list.c_str() + at);
        at += static_cast<ssize_t>(names.back().size()) + 1;
    }
    return names;
}

} // namespace xatest

// Skips the current test, saying why, when folder refuses user. attributes.
#define XA_SKIP_WITHOUT_USER_XATTRS(folder)                                                        \
    do {                                                                                           \
        if (!xatest::UserXattrsSupported(folder)) {                                                \
            GTEST_SKIP() << "the filesystem of " << (folder)                                       \
                         << " refuses user. extended attributes";                                  \
        }                                                                                          \
    } while (0)
