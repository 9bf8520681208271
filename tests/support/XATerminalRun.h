// Running a built program with its standard output, its standard error or both on one real
// pseudo-terminal and the others on pipes, collecting what each received. The terminal passes
// bytes through untouched (a newline is not made "\r\n"), so what it received is exactly what
// the program wrote there.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/XAProgramRun.h"

namespace xatest {

struct TerminalResult {
    std::string terminal; // what the terminal received, from both streams when both go there
    std::string out;      // standard output, when it went to a pipe
    std::string err;      // standard error, when it went to a pipe
    int status = -1;      // the exit status, or 128 + signal, or -1 when it had to be killed
};

namespace detail {

// Reads every descriptor to its end (a terminal whose last writer is gone ends with EIO) or
// to the deadline; closes them. False when the deadline came first.
inline bool DrainAll(std::vector<std::pair<int, std::string *>> fds, int timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!fds.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        std::vector<pollfd> polled;
        polled.reserve(fds.size());
        for (const auto &fd : fds) {
            polled.push_back({fd.first, POLLIN, 0});
        }
        if (left <= 0 || poll(polled.data(), polled.size(), static_cast<int>(left)) == 0) {
            for (const auto &fd : fds) {
                close(fd.first);
            }
            return false;
        }
        for (size_t i = polled.size(); i-- > 0;) {
            if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            ssize_t n = read(fds[i].first, buffer, sizeof buffer);
            if (n > 0) {
                fds[i].second->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].first);
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    return true;
}

} // namespace detail

// Runs program with arguments, standard input from /dev/null.
inline TerminalResult RunOnTerminal(const std::string &program,
                                    const std::vector<std::string> &arguments, bool outOnTerminal,
                                    bool errOnTerminal, int timeoutSeconds = 20) {
    TerminalResult result;
    int master = -1;
    int slave = -1;
    int outPipe[2];
    int errPipe[2];
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return result;
    }
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        close(master);
        close(slave);
        return result;
    }
    termios modes{};
    tcgetattr(slave, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &modes);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = detail::Pointers(words);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t child = fork();
    if (child == 0) {
        if (in < 0 || dup2(in, 0) < 0 || dup2(outOnTerminal ? slave : outPipe[1], 1) < 0 ||
            dup2(errOnTerminal ? slave : errPipe[1], 2) < 0) {
            _exit(126);
        }
        close(master);
        close(slave);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in);
    close(slave);
    close(outPipe[1]);
    close(errPipe[1]);
    bool ended = detail::DrainAll(
        {{master, &result.terminal}, {outPipe[0], &result.out}, {errPipe[0], &result.err}},
        timeoutSeconds);
    if (!ended && child > 0) {
        kill(child, SIGKILL);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && ended) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

} // namespace xatest
