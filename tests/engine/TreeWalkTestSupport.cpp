/*
 * Turns a tree walk into text lines that a test can compare, and gives tests ways to count, starve
 * and isolate process resources. A Recording on the stack of RecordWalk travels through the walk
 * as its context pointer; the entry and problem call-backs add lines to the record it points at,
 * and the optional end call-back reads that record's length. The descriptor check relies on a
 * count taken before the walk starts. InChild forks so that lasting changes, such as a lowered
 * descriptor limit, stay out of the test process, and brings the body's lines back through a pipe.
 */
#include "TreeWalkTestSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the heap it hands out (its header is not installed with GCC).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace xatest {

namespace {

struct Recording {
    const std::string *prefix;
    const WalkOptions *options;
    WalkRecord *record;
    int baseDescriptors;
};

std::string Shown(const Recording &recording, const char *path) {
    std::string text = path;
    // With prefix "/tmp/x", "/tmp/x/a/b" becomes "a/b". The added slash keeps "/tmp/xy" whole, and
    // "/tmp/x" itself also stays as it is.
    std::string front = *recording.prefix + "/";
    return text.compare(0, front.size(), front) == 0 ? text.substr(front.size()) : text;
}

char Letter(XATreeWalkType type) {
    switch (type) {
    case XATreeWalkType::Regular:
        return 'F';
    case XATreeWalkType::Directory:
        return 'D';
    case XATreeWalkType::Link:
        return 'L';
    case XATreeWalkType::Special:
        break;
    }
    return 'S';
}

bool SameFile(const struct stat &one, const struct stat &other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// What does not hold of the entry, or "".
std::string Mismatch(const Recording &recording, const XATreeWalkEntry &entry) {
    const char *slash = std::strrchr(entry.path, '/');
    if (slash == nullptr || std::strcmp(slash + 1, entry.name) != 0) {
        return "name is not the end of the path";
    }
    if (std::strlen(entry.path) != entry.pathLength) {
        return "path length";
    }
    if (entry.type != XATreeWalkType::Directory && entry.descriptor != -1) {
        return "a descriptor for an entry that is not a folder";
    }
    if (entry.descriptor >= 0) {
        struct stat own;
        struct stat listed;
        if (fstat(entry.descriptor, &own) != 0 ||
            fstatat(entry.folder, entry.name, &listed, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(own, listed)) {
            return "the descriptor is not the folder's";
        }
    }
    if (recording.options->checkDescriptors) {
        // One folder is expected open per level above the entry, plus the entry's own if it was
        // opened: from a base of 5, an opened folder at depth 2 expects 5 + 2 + 1 = 8.
        int expected = recording.baseDescriptors + static_cast<int>(entry.depth) +
                       (entry.descriptor >= 0 ? 1 : 0);
        if (OpenDescriptorCount() != expected) {
            return "open descriptors " + std::to_string(OpenDescriptorCount()) + ", not " +
                   std::to_string(expected);
        }
    }
    return "";
}

void RecordEntry(void *context, const XATreeWalkEntry &entry) {
    auto &recording = *static_cast<Recording *>(context);
    std::string line = std::string(1, Letter(entry.type)) + " " + Shown(recording, entry.path);
    recording.record->lines.push_back(line);
    // Checked before onEntry runs, since that hook may change the tree and the check looks at the
    // disk again.
    std::string mismatch = Mismatch(recording, entry);
    if (!mismatch.empty()) {
        recording.record->lines.push_back("? " + Shown(recording, entry.path) + ": " + mismatch);
    }
    if (recording.options->onEntry) {
        recording.options->onEntry(entry);
    }
}

void RecordProblem(void *context, const char *path, XAOutcome why) {
    auto &recording = *static_cast<Recording *>(context);
    recording.record->lines.push_back("! " + Shown(recording, path) + ": " + why.reason());
}

} // namespace

int OpenDescriptorCount() {
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    // The loop below probes one number at a time, so the cap keeps a very high or unlimited limit
    // from making it long; descriptors from 4096 up are not counted.
    rlim_t highest = limit.rlim_cur < 4096 ? limit.rlim_cur : 4096;
    int count = 0;
    for (int descriptor = 0; static_cast<rlim_t>(descriptor) < highest; ++descriptor) {
        count += fcntl(descriptor, F_GETFD) != -1 ? 1 : 0;
    }
    return count;
}

void LimitFreeDescriptors(int spare) {
    int highest = 0;
    for (int descriptor = 0; descriptor < 4096; ++descriptor) {
        highest = fcntl(descriptor, F_GETFD) != -1 ? descriptor : highest;
    }
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    // The limit is one past the highest number allowed: with 9 the highest open and 2 spare it
    // becomes 12, leaving 10 and 11 above.
    limit.rlim_cur = static_cast<rlim_t>(highest) + 1 + static_cast<rlim_t>(spare);
    setrlimit(RLIMIT_NOFILE, &limit);
    // The numbers below the highest that are free are taken too, so that exactly spare are left.
    std::vector<int> taken;
    for (int descriptor; (descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        taken.push_back(descriptor);
    }
    for (int index = 0; index < spare && !taken.empty(); ++index) {
        close(taken.back());
        taken.pop_back();
    }
}

size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    // hblkhd adds the blocks malloc mapped separately, which uordblks leaves out.
    return info.uordblks + info.hblkhd;
#endif
}

WalkRecord RecordWalk(XATreeWalk &walker, const std::string &top, const std::string &prefix,
                      const WalkOptions &options) {
    WalkRecord record;
    Recording recording = {&prefix, &options, &record,
                           options.checkDescriptors ? OpenDescriptorCount() : 0};
    XATreeWalkCallBacks callBacks = {&recording, RecordEntry, RecordProblem};
    if (options.endAfter > 0) {
        callBacks.ended = [](void *context) {
            const Recording *walked = static_cast<const Recording *>(context);
            // Mismatch and problem lines count too, so an entry that fails its check uses up two.
            return walked->record->lines.size() >= walked->options->endAfter;
        };
    }
    record.outcome = walker.walk(top.c_str(), options.followTopLink, callBacks);
    return record;
}

ChildWalk InChild(const std::function<std::vector<std::string>(std::string *skipReason)> &body) {
    ChildWalk result;
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string reason;
        std::vector<std::string> lines = body(&reason);
        // "S" and the reason, or "R" and the lines, each ended by a NUL (a name may hold a
        // newline, never a NUL).
        std::string message = reason.empty() ? "R" : "S" + reason + '\0';
        for (const std::string &line : lines) {
            message += line + '\0';
        }
        bool written =
            write(ends[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        // _exit leaves out the exit handlers and stdio flushing that the child inherited from the
        // test process; a short write becomes status 1, which the parent reports.
        _exit(written ? 0 : 1);
    }
    // The parent's copy of the write end must go, or read would never see the end of the data.
    close(ends[1]);
    std::string message;
    char buffer[4096];
    ssize_t got;
    // Drained before waitpid: a message larger than the pipe holds would block the child in write,
    // and both would wait for ever.
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) {
        message.append(buffer, static_cast<size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) {
        ADD_FAILURE() << "the child process failed (status " << status << ")";
        return result;
    }
    std::vector<std::string> parts;
    // Skips the tag letter: an "R" followed by "a" and "b", each with its NUL, gives those two
    // lines, while a bare "R" is a body that returned none.
    size_t start = 1;
    for (size_t end; (end = message.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(message.substr(start, end - start));
    }
    if (message[0] == 'S') {
        result.skipped = true;
        result.skipReason = parts.empty() ? "" : parts.front();
    } else {
        result.lines = parts;
    }
    return result;
}

} // namespace xatest
