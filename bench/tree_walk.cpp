// The tree walk over a tree of many files (XA_BENCH_FILES, 100,000 by default; 100 a folder,
// four user. attributes of 16-64 bytes each) under XA_BENCH_DIR (/var/tmp by default): the walk
// alone, and the walk with every entry's names and values read in each of the ways an entry can
// be reached (a path call on the joined path, a descriptor from openat, or the *xattrat calls
// where the kernel has them), beside getfattr -R -d -m - over the same tree.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/XATreeWalk.h"

namespace {

constexpr int kPerFolder = 100;
// Linux limits both a name list and a single value to 64 KiB, so a read with this size cannot fail
// for want of room.
constexpr size_t kBufferSize = size_t{64} * 1024;

int FileCount() {
    const char *text = std::getenv("XA_BENCH_FILES");
    return text != nullptr ? std::atoi(text) : 100000;
}

// The tree, made once for the whole run and removed at its end; "" when the file system takes no
// user. attributes.
class BenchTree {
  public:
    // mkdtemp writes the final name over the X's, so pattern is the real path afterwards. If
    // filling the tree fails halfway, what exists is removed and top_ is empty again, the sign on
    // which the benchmarks skip.
    BenchTree() {
        const char *base = std::getenv("XA_BENCH_DIR");
        std::string pattern = std::string(base != nullptr ? base : "/var/tmp") + "/xa-walk-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        top_ = pattern;
        if (!make()) {
            std::filesystem::remove_all(top_);
            top_.clear();
        }
    }
    ~BenchTree() {
        if (!top_.empty()) {
            std::filesystem::remove_all(top_);
        }
    }
    BenchTree(const BenchTree &) = delete;
    BenchTree &operator=(const BenchTree &) = delete;
    const std::string &top() const { return top_; }

  private:
    bool make() {
        char value[65];
        std::memset(value, 'v', sizeof value);
        int files = FileCount();
        for (int index = 0; index < files; ++index) {
            // Index 250 becomes d2/f50. Indexes rise in order, so each folder is made just before
            // its first file needs it.
            std::string folder = top_ + "/d" + std::to_string(index / kPerFolder);
            if (index % kPerFolder == 0) {
                mkdir(folder.c_str(), 0755);
            }
            std::string path = folder + "/f" + std::to_string(index % kPerFolder);
            int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (descriptor < 0) {
                return false;
            }
            for (int key = 0; key < 4; ++key) {
                std::string name = "user.k" + std::to_string(key);
                // Sizes run from 16 to 64 bytes: file 0 gets 16, 32, 48 and 64; file 1 gets 17,
                // 33, 49 and, as 49 % 49 is 0, 16. The 65 bytes of value cover the longest.
                size_t size = 16 + static_cast<size_t>((index + key * 16) % 49);
                if (fsetxattr(descriptor, name.c_str(), value, size, 0) != 0) {
                    close(descriptor);
                    return false;
                }
            }
            close(descriptor);
        }
        return true;
    }

    std::string top_;
};

// Built at the first call and shared from then on; a failed attempt is not repeated. Callers ask
// for it before their timed loop, so making the files is not measured.
const BenchTree &Tree() {
    static BenchTree tree;
    return tree;
}

struct Reading {
    char names[kBufferSize];
    char value[kBufferSize];
    long entries = 0;
    long bytes = 0;
};

// Every value of the name list in names (length bytes), read with get(name).
template <typename Get> void ReadValues(Reading &reading, ssize_t length, Get get) {
    // Names lie back to back, each ended by a NUL: for two names of 7 characters, at is 0, 8 and
    // then 16, where the loop ends. A failed list call gives -1 and an empty list 0; either way
    // nothing is read.
    for (ssize_t at = 0; at < length;) {
        const char *name = reading.names + at;
        ssize_t got = get(name);
        reading.bytes += got > 0 ? got : 0;
        at += static_cast<ssize_t>(std::strlen(name)) + 1;
    }
}

void CountOnly(void *context, const XATreeWalkEntry &) {
    ++static_cast<Reading *>(context)->entries;
}

// The l calls act on a symbolic link itself, not its target. Each one resolves the whole path
// again: five times for a file with four attributes.
void ByPath(void *context, const XATreeWalkEntry &entry) {
    auto &reading = *static_cast<Reading *>(context);
    ++reading.entries;
    ssize_t length = llistxattr(entry.path, reading.names, kBufferSize);
    ReadValues(reading, length, [&](const char *name) {
        return lgetxattr(entry.path, name, reading.value, kBufferSize);
    });
}

// Uses the entry's own descriptor, or opens one when that is negative. Where the open fails, as it
// does for a symbolic link under O_NOFOLLOW, flistxattr fails too, and the entry is counted
// without values.
void ByDescriptor(void *context, const XATreeWalkEntry &entry) {
    auto &reading = *static_cast<Reading *>(context);
    ++reading.entries;
    int descriptor = entry.descriptor;
    if (descriptor < 0) {
        descriptor = openat(entry.folder, entry.name,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    ssize_t length = flistxattr(descriptor, reading.names, kBufferSize);
    ReadValues(reading, length, [&](const char *name) {
        return fgetxattr(descriptor, name, reading.value, kBufferSize);
    });
    // Only a descriptor opened here is closed; the entry's own is left open.
    if (descriptor != entry.descriptor) {
        close(descriptor);
    }
}

#if defined(__x86_64__)
// The calls of Linux 6.13 that take a folder's descriptor and a name, not in this C library yet.
struct XattrArgs {
    // The kernel reads this layout from memory, 16 bytes with a 64-bit address first, so the order
    // and widths must stay.
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};
constexpr long kGetXattrAt = 464;
constexpr long kListXattrAt = 465;

// Needs neither an open nor the joined path: each call looks up one name in the folder's
// descriptor.
void ByFolderAndName(void *context, const XATreeWalkEntry &entry) {
    auto &reading = *static_cast<Reading *>(context);
    ++reading.entries;
    ssize_t length = syscall(kListXattrAt, entry.folder, entry.name, AT_SYMLINK_NOFOLLOW,
                             reading.names, kBufferSize);
    ReadValues(reading, length, [&](const char *name) {
        XattrArgs args = {reinterpret_cast<uintptr_t>(reading.value), kBufferSize, 0};
        return syscall(kGetXattrAt, entry.folder, entry.name, AT_SYMLINK_NOFOLLOW, name, &args,
                       sizeof args);
    });
}

bool HasXattrAt() {
    char names[256];
    // Only ENOSYS means that the call is absent. Another error, such as a list too long for the
    // 256 bytes, still shows that the kernel knows it.
    return syscall(kListXattrAt, AT_FDCWD, ".", 0, names, sizeof names) >= 0 || errno != ENOSYS;
}
#endif

void NoProblem(void *, const char *path, XAOutcome why) {
    std::fprintf(stderr, "%s: %s\n", path, why.reason());
}

void Walk(benchmark::State &state, void (*entry)(void *, const XATreeWalkEntry &)) {
    if (Tree().top().empty()) {
        state.SkipWithError("no tree with user. attributes could be made");
        return;
    }
    XATreeWalk walker;
    static Reading reading;
    XATreeWalkCallBacks callBacks = {&reading, entry, NoProblem};
    for ([[maybe_unused]] auto _ : state) {
        // Reset so that the counter gives the entries of one walk, not the sum over the
        // iterations. bytes goes on adding up, as it only keeps the reads from being optimised
        // away.
        reading.entries = 0;
        walker.walk(Tree().top().c_str(), false, callBacks);
        benchmark::DoNotOptimize(reading.bytes);
    }
    state.counters["entries"] = static_cast<double>(reading.entries);
}

void BM_WalkOnly(benchmark::State &state) {
    Walk(state, CountOnly);
}
void BM_WalkReadingByPath(benchmark::State &state) {
    Walk(state, ByPath);
}
void BM_WalkReadingByDescriptor(benchmark::State &state) {
    Walk(state, ByDescriptor);
}
#if defined(__x86_64__)
void BM_WalkReadingByFolderAndName(benchmark::State &state) {
    // Without this check every call would fail with ENOSYS, and the benchmark would time the
    // failures.
    if (!HasXattrAt()) {
        state.SkipWithError("the kernel has no listxattrat/getxattrat");
        return;
    }
    Walk(state, ByFolderAndName);
}
BENCHMARK(BM_WalkReadingByFolderAndName)->Unit(benchmark::kMillisecond);
#endif

// getfattr's own dump of the same tree, to /dev/null: the measure the walk is held to.
void BM_GetfattrRecursiveDump(benchmark::State &state) {
    if (Tree().top().empty()) {
        state.SkipWithError("no tree with user. attributes could be made");
        return;
    }
    std::string top = Tree().top();
    char *arguments[] = {const_cast<char *>("getfattr"),
                         const_cast<char *>("-R"),
                         const_cast<char *>("-d"),
                         const_cast<char *>("-m"),
                         const_cast<char *>("-"),
                         top.data(),
                         nullptr};
    posix_spawn_file_actions_t actions;
    // The actions take effect in the child, so this process keeps its own output; one set serves
    // every spawn.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for ([[maybe_unused]] auto _ : state) {
        pid_t child = 0;
        if (posix_spawnp(&child, "getfattr", &actions, nullptr, arguments, environ) != 0) {
            state.SkipWithError("getfattr cannot be run");
            // Leaving the loop, not the function, still reaches the destroy call below.
            break;
        }
        int status = 0;
        // Waiting reaps the child and puts its whole run inside the timed part.
        waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

} // namespace

BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkReadingByPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkReadingByDescriptor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetfattrRecursiveDump)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
