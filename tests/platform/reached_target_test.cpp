// A reached target opens a regular file or a folder and reaches every other kind of file by its
// path, never opening it; and it says which names a file cannot hold at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "cli/XACliHarness.h"
#include "platform/XAReachedTarget.h"
#include "support/XATableRows.h"

namespace {

enum class Form { Descriptor, PathFollowed, PathItself, Failed };

struct ReachCase {
    const char *name;
    const char *file; // in the folder: f (a file), d (a folder), p (a FIFO), and links to them
    XAFinalLink link;
    Form form;
    int error;           // for Failed: the errno
    bool holdsUserNames; // what mayHold says of a user. name
};

void PrintTo(const ReachCase &row, std::ostream *os) {
    *os << row.name;
}

const ReachCase kReachCases[] = {
    {"RegularFileIsOpened", "f", XAFinalLink::Follow, Form::Descriptor, 0, true},
    {"FolderIsOpened", "d", XAFinalLink::Follow, Form::Descriptor, 0, true},
    {"FifoIsReachedByPath", "p", XAFinalLink::Follow, Form::PathFollowed, 0, false},
    {"LinkToFileIsFollowedAndOpened", "to-f", XAFinalLink::Follow, Form::Descriptor, 0, true},
    {"LinkToFifoIsFollowedByPath", "to-p", XAFinalLink::Follow, Form::PathFollowed, 0, false},
    // Acted on, a link is a file of its own that is not opened.
    {"LinkItselfIsReachedByPath", "to-f", XAFinalLink::ActOn, Form::PathItself, 0, false},
    {"FileActedOnIsOpened", "f", XAFinalLink::ActOn, Form::Descriptor, 0, true},
    {"MissingFileSaysWhy", "gone", XAFinalLink::Follow, Form::Failed, ENOENT, true},
    {"DanglingLinkFollowedSaysWhy", "to-gone", XAFinalLink::Follow, Form::Failed, ENOENT, true},
};

class ReachedTargets : public testing::TestWithParam<ReachCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        dir_.file("f");
        dir_.folder("d");
        ASSERT_EQ(mkfifo((dir_ / "p").c_str(), 0600), 0);
        for (const char *name : {"f", "p", "gone"}) {
            dir_.link(std::string("to-") + name, name);
        }
    }
    xatest::TempDir dir_;
};

TEST_P(ReachedTargets, OpenOnlyRegularFilesAndFolders) {
    const ReachCase &row = GetParam();
    std::string path = dir_ / row.file;
    const XAReachedTarget reached(path.c_str(), row.link);
    EXPECT_EQ(reached.outcome().done(), row.error == 0);
    EXPECT_EQ(reached.outcome().error, row.error);
    const XATarget &target = reached.target();
    switch (row.form) {
    case Form::Descriptor:
        EXPECT_GE(target.descriptor(), 0);
        break;
    case Form::PathFollowed:
    case Form::PathItself:
        EXPECT_EQ(target.descriptor(), -1);
        EXPECT_STREQ(target.path(), path.c_str());
        EXPECT_EQ(target.followsFinalLink(), row.form == Form::PathFollowed);
        break;
    case Form::Failed:
        EXPECT_EQ(target.descriptor(), -1);
        break;
    }
    if (row.form != Form::Failed) {
        EXPECT_EQ(target.mayHold("user.k"), row.holdsUserNames);
        EXPECT_TRUE(target.mayHold("trusted.k"));
        size_t size = 0;
        const XAOutcome listed = target.listNames(nullptr, 0, &size);
        EXPECT_TRUE(listed.done() || listed.kind == XAOutcomeKind::Empty) << listed.reason();
    }
}

INSTANTIATE_TEST_SUITE_P(Platform, ReachedTargets, testing::ValuesIn(kReachCases), xatest::RowName);

// The descriptor is closed with the reached target.
TEST(ReachedTarget, ClosesWhatItOpened) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string path = dir.file("f");
    int descriptor = -1;
    {
        const XAReachedTarget reached(path.c_str(), XAFinalLink::Follow);
        descriptor = reached.target().descriptor();
        ASSERT_GE(descriptor, 0);
        EXPECT_EQ(fcntl(descriptor, F_GETFD), FD_CLOEXEC);
    }
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
