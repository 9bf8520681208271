// The tree walk where the system says no: folders it may not read, a bind mount that makes a
// loop, too few descriptors for a wide or a deep tree, and memory that runs out or must not grow
// with the tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TreeWalkTestSupport.h"
#include "XAFaultMalloc.h"
#include "engine/XATreeWalk.h"
#include "support/XATempDir.h"

namespace {

using Lines = std::vector<std::string>;
using xatest::InChild;
using xatest::RecordWalk;
using xatest::TempDir;

Lines WalkLines(const TempDir &dir, const char *top) {
    XATreeWalk walker;
    return RecordWalk(walker, dir / top, dir.path()).lines;
}

// A folder without read permission cannot be opened; one without search permission can be
// read, but nothing below it can be opened. Root passes over both, so the walk runs in a child
// that has given up its privileges.
TEST(TreeWalkLimits, FoldersThatCannotBeReadAreReportedAndWalkedPast) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("T/a");
    dir.file("T/locked/x");
    dir.file("T/m");
    dir.file("T/seeonly/f");
    dir.folder("T/seeonly/sub");
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "T/locked").c_str(), 0), 0);
    ASSERT_EQ(chmod((dir / "T/seeonly").c_str(), 0444), 0);
    Lines lines;
    if (geteuid() == 0) {
        auto child = InChild([&](std::string *skipReason) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
                *skipReason = std::string("cannot drop root's privileges: ") + strerror(errno);
                return Lines{};
            }
            return WalkLines(dir, "T");
        });
        if (child.skipped) {
            GTEST_SKIP() << child.skipReason;
        }
        lines = child.lines;
    } else {
        lines = WalkLines(dir, "T");
    }
    chmod((dir / "T/locked").c_str(), 0755);
    chmod((dir / "T/seeonly").c_str(), 0755);
    EXPECT_EQ(lines,
              (Lines{"F T/a", "D T/locked", "! T/locked: Permission denied", "F T/m", "D T/seeonly",
                     "F T/seeonly/f", "D T/seeonly/sub", "! T/seeonly/sub: Permission denied"}));
}

// In a private mount namespace of a child: T bound inside itself is a loop, reported once and
// not entered; another folder bound into T is crossed into like any folder.
TEST(TreeWalkLimits, BindMountLoopIsReportedAndMountPointsAreCrossed) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.folder("T/mnt");
    dir.file("T/sub/f");
    dir.folder("T/sub/loop");
    dir.file("X/x1");
    auto child = InChild([&](std::string *skipReason) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            *skipReason = std::string("no private mount namespace: ") + strerror(errno);
            return Lines{};
        }
        if (mount((dir / "X").c_str(), (dir / "T/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount((dir / "T").c_str(), (dir / "T/sub/loop").c_str(), nullptr, MS_BIND, nullptr) !=
                0) {
            *skipReason = std::string("cannot bind-mount: ") + strerror(errno);
            return Lines{};
        }
        return WalkLines(dir, "T");
    });
    if (child.skipped) {
        GTEST_SKIP() << child.skipReason;
    }
    EXPECT_EQ(child.lines, (Lines{"D T/mnt", "F T/mnt/x1", "D T/sub", "F T/sub/f", "D T/sub/loop",
                                  "! T/sub/loop: directory loop"}));
}

// Makes an empty file at path with a plain open, which is quicker than a stream for big trees.
void Touch(const std::string &path) {
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0) << path;
    close(descriptor);
}

// Under a limit that leaves two descriptors free, a tree of 300 folders side by side walks
// whole: each folder's descriptor is given back before the next is opened.
TEST(TreeWalkLimits, WideTreeWalksWholeUnderALowDescriptorLimit) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    Lines expected;
    for (int index = 0; index < 300; ++index) {
        char name[16];
        std::snprintf(name, sizeof name, "d%03d", index);
        std::string folder = dir.folder(std::string("T/") + name);
        Touch(folder + "/f");
        expected.push_back(std::string("D T/") + name);
        expected.push_back(std::string("F T/") + name + "/f");
    }
    auto child = InChild([&](std::string *) {
        xatest::LimitFreeDescriptors(2);
        return WalkLines(dir, "T");
    });
    EXPECT_EQ(child.lines, expected);
}

// A chain of folders deeper than the descriptors allow: the first level that cannot get one is
// reported, and the walk goes on beside it and back up, visiting every entry it can reach.
TEST(TreeWalkLimits, DeepTreeReportsTheLevelWithoutADescriptorAndGoesOn) {
    constexpr int kChain = 40;
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string folder = dir.folder("T");
    for (int depth = 0; depth < kChain; ++depth) {
        Touch(folder + "/f");
        folder = dir.folder(folder.substr(dir.path().size() + 1) + "/d");
    }
    Touch(folder + "/f");
    constexpr int kFree = 5;
    auto child = InChild([&](std::string *) {
        xatest::LimitFreeDescriptors(kFree);
        return WalkLines(dir, "T");
    });
    // The top and the folders at depths 1 to kFree - 1 have descriptors; the one at depth kFree
    // cannot.
    Lines expected;
    std::string path = "T";
    std::vector<std::string> entered = {path};
    for (int depth = 1; depth <= kFree; ++depth) {
        path += "/d";
        expected.push_back("D " + path);
        entered.push_back(path);
    }
    expected.push_back("! " + path + ": Too many open files");
    entered.pop_back();
    for (auto level = entered.rbegin(); level != entered.rend(); ++level) {
        expected.push_back("F " + *level + "/f");
    }
    EXPECT_EQ(child.lines, expected);
}

// The names of a folder at each depth, long enough that keeping the tree's names or paths
// would take far more than the walk may hold.
std::string LongName(const char *kind, int index) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-with-a-rather-long-name-%02d", kind, index);
    return name;
}

struct Counting {
    size_t entries = 0;
    size_t base = 0;
    size_t peak = 0;
};

void CountEntry(void *context, const XATreeWalkEntry &) {
    auto &counting = *static_cast<Counting *>(context);
    ++counting.entries;
    size_t live = xatest::LiveHeapBytes();
    counting.peak = live > counting.peak ? live : counting.peak;
}

void NoProblem(void *, const char *path, XAOutcome why) {
    ADD_FAILURE() << path << ": " << why.reason();
}

// 8,420 entries whose paths alone take over 400 KiB: the walk allocates only as it reaches a
// new depth or a wider folder than before, and holds the names of the folders on its way
// down (and one read buffer), not the tree. A second walk with the same walker allocates
// nothing at all.
TEST(TreeWalkMemory, HoldsTheWayDownAndAllocatesNothingPerEntry) {
    constexpr int kWidth = 20;
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    size_t pathBytes = 0;
    for (int one = 0; one < kWidth; ++one) {
        for (int two = 0; two < kWidth; ++two) {
            std::string folder =
                dir.folder("T/" + LongName("outer", one) + "/" + LongName("inner", two));
            for (int three = 0; three < kWidth; ++three) {
                std::string file = folder + "/" + LongName("file", three);
                Touch(file);
                pathBytes += file.size();
            }
        }
    }
    ASSERT_GT(pathBytes, 400u * 1024);
    XATreeWalk walker;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first walk" : "second walk");
        Counting counting;
        counting.base = xatest::LiveHeapBytes();
        XATreeWalkCallBacks callBacks = {&counting, CountEntry, NoProblem};
        XAFaultFailAllocations(0, 0);
        XAOutcome outcome = walker.walk((dir / "T").c_str(), true, callBacks);
        long allocations = XAFaultAllocationCount();
        EXPECT_TRUE(outcome.done());
        EXPECT_EQ(counting.entries, size_t{kWidth + kWidth * kWidth + kWidth * kWidth * kWidth});
        EXPECT_LT(counting.peak - counting.base, size_t{48} * 1024);
        if (round == 0) {
            EXPECT_LT(allocations, 30);
        } else {
            EXPECT_EQ(allocations, 0);
        }
    }
}

bool IsSubsequence(const Lines &part, const Lines &whole) {
    size_t at = 0;
    for (const std::string &line : part) {
        while (at < whole.size() && whole[at] != line) {
            ++at;
        }
        if (at == whole.size()) {
            return false;
        }
        ++at;
    }
    return true;
}

// Each allocation of a walk made to fail in turn: the walk says "out of memory" for the folder
// it could not take in, and visits the rest as a normal walk does (the sanitizer build reports
// anything left unfreed).
TEST(TreeWalkMemory, EveryFailedAllocationIsReportedAndTheRestIsWalked) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("T/a/x");
    dir.file("T/a/y/z");
    dir.file("T/b");
    dir.folder("T/c");
    XAFaultFailAllocations(0, 0);
    Lines normal = WalkLines(dir, "T");
    long allocations = XAFaultAllocationCount();
    ASSERT_EQ(normal, (Lines{"D T/a", "F T/a/x", "D T/a/y", "F T/a/y/z", "F T/b", "D T/c"}));
    ASSERT_GT(allocations, 0);
    for (long failing = 1; failing <= allocations; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing));
        XATreeWalk walker;
        XAFaultFailRetriedAllocation(failing);
        auto record = RecordWalk(walker, dir / "T", dir.path());
        XAFaultFailAllocations(0, 0);
        Lines visited;
        int outOfMemory = 0;
        for (const std::string &line : record.lines) {
            bool failed =
                line.size() > 15 && line.compare(line.size() - 15, 15, ": out of memory") == 0;
            outOfMemory += failed ? 1 : 0;
            if (!failed) {
                visited.push_back(line);
            }
        }
        EXPECT_EQ(outOfMemory, 1) << testing::PrintToString(record.lines);
        EXPECT_TRUE(IsSubsequence(visited, normal)) << testing::PrintToString(record.lines);
    }
}

} // namespace
