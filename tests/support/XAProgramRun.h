// Running a built program the way the end-to-end tests of both programs do: in a chosen folder,
// with a chosen standard input, and collecting standard output, standard error and the exit
// status. A run that outlasts its timeout is killed, so a hang is a failure and not a stuck suite.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace xatest {

struct RunResult {
    std::string out;
    std::string err;
    int status = -1; // the exit status, or 128 + signal, or -1 when it had to be killed
};

struct RunOptions {
    std::string cwd = ".";
    int timeoutSeconds = 20;
    // Words run in front of the program, which then comes as the next argument: a shell
    // ("/bin/sh", "-c", "... \"$0\" \"$@\" ...") to redirect or feed it, or a user switch.
    std::vector<std::string> prefix;
    // Standard input: /dev/null when absent, otherwise a regular file holding these bytes.
    std::optional<std::string> input;
    // Variables set for the run on top of the test's own environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Standard output is a pipe whose reader has gone before the run starts.
    bool outputReaderGone = false;
};

namespace detail {

// A descriptor of an unlinked regular file holding bytes, read from its start; -1 on failure.
inline int InputFile(const std::string &bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "xa-input-XXXXXX").string();
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    unlink(pattern.c_str());
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        written += static_cast<size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// The test's environment with the variables replaced or added.
inline std::vector<std::string>
Environment(const std::vector<std::pair<std::string, std::string>> &set) {
    std::vector<std::string> entries;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        bool replaced = false;
        for (const auto &[name, value] : set) {
            replaced = replaced || text.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!replaced) {
            entries.push_back(std::move(text));
        }
    }
    for (const auto &[name, value] : set) {
        entries.push_back(std::string(name).append("=").append(value));
    }
    return entries;
}

inline std::vector<char *> Pointers(std::vector<std::string> &words) {
    std::vector<char *> pointers;
    pointers.reserve(words.size() + 1);
    for (auto &word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both pipes to their end (or to the deadline, when the child is killed); true when the
// child had to be killed.
inline bool Collect(pid_t child, int outFd, int errFd, int timeoutSeconds, RunResult &result) {
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int live = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
    bool killed = false;
    while (live > 0) {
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
                    --live;
                }
            }
        }
    }
    for (auto &fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    return killed;
}

} // namespace detail

// Whether program is a script that runs the real one under another (valgrind's, see
// tests/faults/memcheck.sh) rather than the program itself: such a wrapper needs descriptors,
// address space and a log folder of its own, so limits and other users tell nothing there.
inline bool ProgramIsWrapped(const std::string &program) {
    char magic[4] = {};
    int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    bool read4 = fd >= 0 && read(fd, magic, sizeof magic) == sizeof magic;
    if (fd >= 0) {
        close(fd);
    }
    return !read4 || magic[0] != '\x7f' || magic[1] != 'E' || magic[2] != 'L' || magic[3] != 'F';
}

// Runs program with arguments (the program is argv[0], after the prefix) as options say.
// Everything the child needs is made before the fork: it only redirects, changes folder and
// executes.
inline RunResult Run(const std::string &program, const std::vector<std::string> &arguments,
                     const RunOptions &options) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        return {};
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return {};
    }
    if (options.outputReaderGone) {
        close(outPipe[0]);
        outPipe[0] = -1;
    }
    int in =
        options.input ? detail::InputFile(*options.input) : open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<std::string> words = options.prefix;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = detail::Pointers(words);
    std::vector<std::string> environment = detail::Environment(options.environment);
    std::vector<char *> envp = detail::Pointers(environment);
    pid_t child = fork();
    if (child == 0) {
        // The program starts as from a shell: SIGPIPE ends it unless it says otherwise.
        signal(SIGPIPE, SIG_DFL);
        if (in < 0 || dup2(in, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0 ||
            chdir(options.cwd.c_str()) != 0) {
            _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (in >= 0) {
        close(in);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        if (outPipe[0] >= 0) {
            close(outPipe[0]);
        }
        close(errPipe[0]);
        return {};
    }
    RunResult result;
    bool killed = detail::Collect(child, outPipe[0], errPipe[0], options.timeoutSeconds, result);
    int status = 0;
    if (waitpid(child, &status, 0) != child || killed) {
        result.status = -1;
    } else if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = 128 + WTERMSIG(status);
    }
    return result;
}

// The form the end-to-end files of xattr were written with: a folder, a timeout, and words run
// in front of the program.
inline RunResult Run(const std::string &program, const std::vector<std::string> &arguments,
                     const std::string &cwd, int timeoutSeconds = 20,
                     const std::vector<std::string> &prefix = {}) {
    RunOptions options;
    options.cwd = cwd;
    options.timeoutSeconds = timeoutSeconds;
    options.prefix = prefix;
    return Run(program, arguments, options);
}

} // namespace xatest
