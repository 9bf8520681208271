// Running the built programs on real files: a fresh temporary folder, real extended attributes,
// and the exact standard output, standard error and exit status of each run.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace xatest {

struct RunResult {
    std::string out;
    std::string err;
    int status = -1; // the exit status, or 128 + signal, or -1 when it had to be killed
};

// Runs program with arguments (argv[0] is the program) in directory cwd, standard input from
// /dev/null, and collects both outputs. A run that takes longer than timeoutSeconds is killed
// (a hang is a failure, reported as status -1).
inline RunResult Run(const std::string &program, const std::vector<std::string> &arguments,
                     const std::string &cwd, int timeoutSeconds = 20,
                     const std::vector<std::string> &prefix = {}) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        return {};
    }
    std::vector<std::string> words = prefix;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_t child = fork();
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char *> argv;
        for (auto &word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int open = 2;
    bool killed = false;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            kill(child, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                char buffer[65536];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(n));
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (auto &fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (killed) {
        result.status = -1;
    } else if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = 128 + WTERMSIG(status);
    }
    return result;
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
  public:
    explicit TempDir(const std::string &base = "/tmp") {
        std::string pattern = base + "/xattr-test-XXXXXX";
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

    // Writes a file with the given contents and returns its path.
    std::string file(const std::string &name, const std::string &contents = "") const {
        std::string full = *this / name;
        std::ofstream(full, std::ios::binary) << contents;
        return full;
    }

  private:
    std::string path_;
};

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

} // namespace xatest

// Skips the current test, saying why, when folder refuses user. attributes.
#define XA_SKIP_WITHOUT_USER_XATTRS(folder)                                                        \
    do {                                                                                           \
        if (!xatest::UserXattrsSupported(folder)) {                                                \
            GTEST_SKIP() << "the filesystem of " << (folder)                                       \
                         << " refuses user. extended attributes";                                  \
        }                                                                                          \
    } while (0)
