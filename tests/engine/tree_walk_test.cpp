// The tree walk on real trees in a fresh temporary folder: its order and joined names, links
// never followed, folders that change while it runs, and the problems it reports and walks past.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "TreeWalkTestSupport.h"
#include "engine/XATreeWalk.h"
#include "support/XATableRows.h"
#include "support/XATempDir.h"

namespace {

using Lines = std::vector<std::string>;
using xatest::RecordWalk;
using xatest::TempDir;
using xatest::WalkOptions;

// Names that sort differently by bytes than by any locale, with spaces, a newline and bytes
// that are not UTF-8; a folder whose entries must come before its later siblings ("a-b" sorts
// before "a/y" as a whole path, but after the folder "a" and everything in it); a link to a folder
// and a FIFO, which the walk must neither follow nor open.
void MakeMixedTree(const TempDir &dir) {
    for (const char *name : {"T/b", "T/a/z", "T/a-b", "T/a.b", "T/B", "T/with space", "T/new\nline",
                             "T/\xff\xfe", "T/\xc3\xa9", "T/.hidden"}) {
        dir.file(name);
    }
    dir.folder("T/a/y");
    dir.link("T/l", "a");
    ASSERT_EQ(mkfifo((dir / "T/fifo").c_str(), 0600), 0);
}

// The mixed tree's entries in walk order, each path as prefix + name.
Lines MixedTreeLines(const std::string &prefix) {
    Lines lines;
    for (const char *line :
         {"F .hidden", "F B", "D a", "D a/y", "F a/z", "F a-b", "F a.b", "F b", "S fifo", "L l",
          "F new\nline", "F with space", "F \xc3\xa9", "F \xff\xfe"}) {
        std::string text = line;
        lines.push_back(text.substr(0, 2) + prefix + text.substr(2));
    }
    return lines;
}

// The top as given is the front of every path: one '/' is added, but none after a trailing one.
TEST(TreeWalk, VisitsDepthFirstInByteOrderWithJoinedNames) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    MakeMixedTree(dir);
    struct Top {
        const char *top;
        const char *prefix;
    };
    XATreeWalk walker; // one walker for every walk, as a command with several arguments has
    for (const Top &row :
         {Top{"T", "T/"}, Top{"T/", "T/"}, Top{"T//", "T//"}, Top{"T/a/..", "T/a/../"}}) {
        SCOPED_TRACE(row.top);
        WalkOptions options;
        options.checkDescriptors = true;
        auto record = RecordWalk(walker, dir / row.top, dir.path(), options);
        EXPECT_TRUE(record.outcome.done());
        EXPECT_EQ(record.lines, MixedTreeLines(row.prefix));
    }
}

TEST(TreeWalk, EmptyFolderHasNoEntries) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.folder("T");
    XATreeWalk walker;
    auto record = RecordWalk(walker, dir / "T", dir.path());
    EXPECT_TRUE(record.outcome.done());
    EXPECT_EQ(record.lines, Lines{});
}

// Links inside the tree are entries of their own and lead nowhere: not into the folder they
// name, not out of the tree, and a dangling one is a link like any other.
TEST(TreeWalk, LinksBelowTheTopAreNeverFollowed) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("T/sub/inner");
    dir.file("T/file");
    dir.file("O/secret");
    dir.link("T/dirlink", "sub");
    dir.link("T/filelink", "file");
    dir.link("T/dangling", "missing");
    dir.link("T/outside", dir / "O");
    XATreeWalk walker;
    auto record = RecordWalk(walker, dir / "T", dir.path());
    EXPECT_TRUE(record.outcome.done());
    EXPECT_EQ(record.lines, (Lines{"L T/dangling", "L T/dirlink", "F T/file", "L T/filelink",
                                   "L T/outside", "D T/sub", "F T/sub/inner"}));
}

// The top is the one place where a link may be followed, when the caller says so; a top that is
// not a folder is reported and nothing is walked.
TEST(TreeWalk, TopIsFollowedOnlyWhenAskedAndMustBeAFolder) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("O/secret");
    dir.file("file");
    dir.link("toO", dir / "O");
    struct Row {
        const char *top;
        bool follow;
        Lines lines;
    };
    const Row rows[] = {
        {"toO", true, {"F toO/secret"}},
        {"toO", false, {"! toO: Not a directory"}},
        {"file", true, {"! file: Not a directory"}},
        {"missing", true, {"! missing: No such file or directory"}},
    };
    XATreeWalk walker;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.top);
        WalkOptions options;
        options.followTopLink = row.follow;
        auto record = RecordWalk(walker, dir / row.top, dir.path(), options);
        EXPECT_EQ(record.outcome.done(), row.lines.front()[0] != '!');
        EXPECT_EQ(record.lines, row.lines);
    }
}

// A walk from a descriptor that the caller holds walks the same entries, leaves the descriptor
// open, and passes over one that is not a folder's without a word.
TEST(TreeWalk, FromALentDescriptor) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("T/sub/inner");
    dir.file("T/file");
    struct Row {
        const char *top;
        Lines lines;
        bool done;
    };
    const Row rows[] = {
        {"T", {"F T/file", "D T/sub", "F T/sub/inner"}, true},
        {"T/file", {}, false},
    };
    XATreeWalk walker;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.top);
        int top = open((dir / row.top).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(top, 0);
        Lines lines;
        XATreeWalkCallBacks callBacks = {
            &lines,
            [](void *context, const XATreeWalkEntry &entry) {
                static_cast<Lines *>(context)->push_back(
                    std::string(entry.type == XATreeWalkType::Directory ? "D " : "F ") +
                    entry.path);
            },
            [](void *context, const char *path, XAOutcome why) {
                static_cast<Lines *>(context)->push_back(std::string("! ") + path + ": " +
                                                         why.reason());
            }};
        XAOutcome outcome = walker.walk(top, row.top, callBacks);
        EXPECT_EQ(outcome.done(), row.done);
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(fcntl(top, F_GETFD), FD_CLOEXEC);
        close(top);
    }
}

// A folder replaced while the walk runs. Before the walk reaches it, the replacement is what
// the walk finds (a link is not entered, whatever it points at); once the walk holds the folder,
// it walks that folder, wherever it has gone.
struct SwapRow {
    const char *name;
    const char *swapAt;   // the entry whose call-back replaces T/b
    bool replaceWithLink; // with a link to the folder O outside the tree, or else an empty file
    Lines lines;
};

void PrintTo(const SwapRow &row, std::ostream *out) {
    *out << row.name;
}

class TreeWalkSwap : public testing::TestWithParam<SwapRow> {};

TEST_P(TreeWalkSwap, ReplacedFolderIsNeverFollowed) {
    const SwapRow &row = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("T/a");
    dir.file("T/b/inner");
    dir.file("O/secret");
    WalkOptions options;
    options.onEntry = [&](const XATreeWalkEntry &entry) {
        if (std::string(entry.path) != dir / row.swapAt) {
            return;
        }
        ASSERT_EQ(std::rename((dir / "T/b").c_str(), (dir / "moved").c_str()), 0);
        if (row.replaceWithLink) {
            dir.link("T/b", dir / "O");
        } else {
            dir.file("T/b");
        }
    };
    XATreeWalk walker;
    auto record = RecordWalk(walker, dir / "T", dir.path(), options);
    EXPECT_TRUE(record.outcome.done());
    EXPECT_EQ(record.lines, row.lines);
}

const SwapRow kSwapRows[] = {
    {"LinkBeforeTheWalkReachesIt", "T/a", true, {"F T/a", "L T/b"}},
    {"FileBeforeTheWalkReachesIt", "T/a", false, {"F T/a", "F T/b"}},
    {"LinkOnceTheWalkHoldsIt", "T/b", true, {"F T/a", "D T/b", "F T/b/inner"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, TreeWalkSwap, testing::ValuesIn(kSwapRows), xatest::RowName);

// A folder that vanishes between the reading of its parent and its visit is reported, and the
// walk goes on with the next entry.
TEST(TreeWalk, EntryGoneBeforeItsVisitIsReported) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("T/a");
    dir.file("T/b/inner");
    dir.file("T/c");
    WalkOptions options;
    options.onEntry = [&](const XATreeWalkEntry &entry) {
        if (std::string(entry.name) == "a") {
            std::remove((dir / "T/b/inner").c_str());
            std::remove((dir / "T/b").c_str());
        }
    };
    XATreeWalk walker;
    auto record = RecordWalk(walker, dir / "T", dir.path(), options);
    EXPECT_EQ(record.lines, (Lines{"F T/a", "D T/b", "! T/b: No such file or directory", "F T/c"}));
}

} // namespace
