// An entry of an open folder is reached by its one name in each way a run may have: the calls
// on (folder, name), an O_PATH descriptor through /proc, or neither. One table over a file, a
// link to it acted on and followed, a FIFO whose writer waits, and a missing name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>

#include "cli/XACliHarness.h"
#include "platform/XAEntryWay.h"
#include "platform/XAPlatformXattr.h"
#include "platform/XAReachedEntry.h"
#include "support/XATableRows.h"

namespace {

struct EntryCase {
    const char *name;
    const char *entry;   // "f" (a file), "l" (a link to it), "p" (a FIFO) or "gone"
    const char *landsOn; // the file whose own attribute a set changes, when error is 0
    XAEntryWay way;
    XAFinalLink link;
    int error;       // what error() says, or 0
    bool descriptor; // whether the target has a descriptor of its own
};

void PrintTo(const EntryCase &row, std::ostream *os) {
    *os << row.name;
}

constexpr XAEntryWay kCalls = XAEntryWay::EntryCalls;
constexpr XAEntryWay kProc = XAEntryWay::ProcDescriptors;
constexpr XAFinalLink kActOn = XAFinalLink::ActOn;
constexpr XAFinalLink kFollow = XAFinalLink::Follow;

const EntryCase kEntryCases[] = {
    {"CallsFile", "f", "f", kCalls, kActOn, 0, false},
    {"CallsLinkItself", "l", "l", kCalls, kActOn, 0, false},
    {"CallsLinkFollowed", "l", "f", kCalls, kFollow, 0, false},
    {"CallsFifo", "p", "p", kCalls, kActOn, 0, false},
    {"CallsGone", "gone", nullptr, kCalls, kActOn, 0, false},
    {"ProcFile", "f", "f", kProc, kActOn, 0, true},
    {"ProcLinkItself", "l", "l", kProc, kActOn, 0, false},
    {"ProcLinkFollowed", "l", "f", kProc, kFollow, 0, true},
    {"ProcFifo", "p", "p", kProc, kActOn, 0, false},
    {"ProcGone", "gone", nullptr, kProc, kActOn, ENOENT, false},
    {"NeitherFile", "f", nullptr, XAEntryWay::Neither, kActOn, ENOSYS, false},
};

std::optional<std::string> OwnValue(const std::string &path, const char *name) {
    char value[64];
    ssize_t got = lgetxattr(path.c_str(), name, value, sizeof value);
    return got < 0 ? std::nullopt : std::optional<std::string>(std::string(value, got));
}

class Entries : public testing::TestWithParam<EntryCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root for trusted. attributes on links and FIFOs";
        }
        dir_.file("f");
        ASSERT_EQ(symlink("f", (dir_ / "l").c_str()), 0);
        ASSERT_EQ(mkfifo((dir_ / "p").c_str(), 0600), 0);
        folder_ = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_, 0);
        // A writer that waits for the FIFO's first reader, and ends as soon as one comes.
        writer_ = fork();
        ASSERT_GE(writer_, 0);
        if (writer_ == 0) {
            int fifo = open((dir_ / "p").c_str(), O_WRONLY);
            _exit(fifo < 0 ? 1 : 0);
        }
        XAEntryWayForce(GetParam().way);
    }
    void TearDown() override {
        if (writer_ > 0) {
            kill(writer_, SIGKILL);
            waitpid(writer_, nullptr, 0);
        }
        if (folder_ >= 0) {
            close(folder_);
        }
    }
    bool WriterWaits() const { return waitpid(writer_, nullptr, WNOHANG) == 0; }

    xatest::TempDir dir_;
    int folder_ = -1;
    pid_t writer_ = -1;
};

TEST_P(Entries, ReachTheEntryItselfAndNothingElse) {
    const EntryCase &row = GetParam();
    const std::string shown = "top/" + std::string(row.entry);
    const XAReachedEntry reached(folder_, row.entry, shown.c_str(), row.link,
                                 XAEntryOpening::DescriptorWhereUseful);
    ASSERT_EQ(reached.outcome().done(), row.error == 0);
    ASSERT_EQ(reached.outcome().error, row.error);
    const XATarget &target = reached.target();
    EXPECT_EQ(target.descriptor() >= 0, row.descriptor);
    if (row.error == 0) {
        EXPECT_STREQ(target.path(), shown.c_str());
    }
    const XAOutcome set = target.setValue("trusted.w", "x", 1, 0);
    if (row.landsOn == nullptr) {
        EXPECT_FALSE(set.done());
        EXPECT_TRUE(row.error != 0 || set.error == ENOENT) << set.error;
    } else {
        ASSERT_TRUE(set.done()) << set.error;
        for (const char *file : {"f", "l", "p"}) {
            EXPECT_EQ(OwnValue(dir_ / file, "trusted.w").has_value(),
                      std::string(file) == row.landsOn)
                << file;
        }
        char value[8] = {};
        size_t got = 0;
        size_t size = 0;
        EXPECT_TRUE(target.getValue("trusted.w", value, sizeof value, &got).done());
        EXPECT_EQ(got, 1u);
        EXPECT_TRUE(target.getValue("trusted.w", nullptr, 0, &size).done());
        EXPECT_EQ(size, 1u);
        EXPECT_TRUE(target.listNames(nullptr, 0, &size).done());
        EXPECT_GT(size, 0u);
        EXPECT_TRUE(target.removeValue("trusted.w").done());
        EXPECT_FALSE(OwnValue(dir_ / row.landsOn, "trusted.w").has_value());
        EXPECT_EQ(target.mayHold("user.k"), std::string(row.landsOn) == "f");
    }
    EXPECT_TRUE(WriterWaits());
}

INSTANTIATE_TEST_SUITE_P(Platform, Entries, testing::ValuesIn(kEntryCases), xatest::RowName);

// Left to itself, a run uses the calls on (folder, name) where the kernel has them, else /proc;
// the environment chooses instead when it names a way.
TEST(EntryWay, FoundFromTheKernelOrChosen) {
    const bool hasCalls = XAPlatformEntryListXattr(-1, "", nullptr, 0, 0) == 0 || errno != ENOSYS;
    const struct {
        const char *chosen;
        XAEntryWay way;
    } rows[] = {
        {nullptr, hasCalls ? XAEntryWay::EntryCalls : XAEntryWay::ProcDescriptors},
        {"other", hasCalls ? XAEntryWay::EntryCalls : XAEntryWay::ProcDescriptors},
        {"entry", XAEntryWay::EntryCalls},
        {"proc", XAEntryWay::ProcDescriptors},
        {"none", XAEntryWay::Neither},
    };
    for (const auto &row : rows) {
        if (row.chosen == nullptr) {
            unsetenv("XA_ENTRY_WAY");
        } else {
            setenv("XA_ENTRY_WAY", row.chosen, 1);
        }
        EXPECT_EQ(XAEntryWayFind(), row.way) << (row.chosen ? row.chosen : "(unset)");
    }
    unsetenv("XA_ENTRY_WAY");
}

} // namespace
