// The plain calls of the platform floor hand their failure upward as an outcome with the errno
// of the call that failed, whatever is called after it, and their results when they succeed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "platform/XAPlatformFiles.h"
#include "platform/XAPlatformFolders.h"
#include "platform/XAPlatformLocale.h"
#include "support/XATempDir.h"

namespace {

// A folder holding f (a file with "abc") and l (a link to f), open as folder, and f open as file.
struct Place {
    const xatest::TempDir &dir;
    // Both descriptors are borrowed: the test body opens them anew for each row and closes them
    // after the call, so a row must not close them.
    int folder;
    int file;
};

struct CallCase {
    const char *name;
    // A plain function pointer takes only lambdas without captures, so whatever a row needs from
    // the fixture has to come through the Place.
    XAOutcome (*call)(const Place &place);
    int error; // 0: done
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const CallCase &row, std::ostream *os) {
    *os << row.name;
}

// An open's outcome, its descriptor closed; a failed open must give none.
XAOutcome Opened(XAOpened opened) {
    if (opened.done()) {
        EXPECT_GE(opened.descriptor, 0);
        XAPlatformClose(opened.descriptor);
    } else {
        EXPECT_EQ(opened.descriptor, -1);
    }
    // The outcome is handed back after the close above, so it has to carry the open's own errno
    // rather than rely on the global one.
    return opened.outcome;
}

// The file type is compared only when the call succeeded, so a row that expects a failure can pass
// 0 as type. For "l" the expected S_IFLNK shows that the link itself was looked at, since
// following it would give S_IFREG.
XAOutcome StatusAt(int folder, const char *name, mode_t type) {
    struct stat status = {};
    XAOutcome outcome = XAPlatformStatusAt(folder, name, &status);
    EXPECT_TRUE(!outcome.done() || (status.st_mode & S_IFMT) == type);
    return outcome;
}

const CallCase kCallCases[] = {
    {"OpenFile",
     [](const Place &at) { return Opened(XAPlatformOpen((at.dir / "f").c_str(), O_RDONLY)); }, 0},
    {"OpenMissing",
     [](const Place &at) { return Opened(XAPlatformOpen((at.dir / "x").c_str(), O_RDONLY)); },
     ENOENT},
    {"OpenAtLinkWithoutFollowing",
     [](const Place &at) { return Opened(XAPlatformOpenAt(at.folder, "l", O_NOFOLLOW)); }, ELOOP},
    {"OpenAtFileAsFolder",
     [](const Place &at) { return Opened(XAPlatformOpenAt(at.folder, "f", O_DIRECTORY)); },
     ENOTDIR},
    {"StatusAtLinkItself", [](const Place &at) { return StatusAt(at.folder, "l", S_IFLNK); }, 0},
    {"StatusAtMissing", [](const Place &at) { return StatusAt(at.folder, "x", 0); }, ENOENT},
    {"StatusFollowsLink",
     [](const Place &at) {
         // Zeroed so that a failed call leaves a mode that is no regular file, and the check below
         // fails instead of reading an unset field.
         struct stat status = {};
         XAOutcome outcome = XAPlatformStatus((at.dir / "l").c_str(), XAFinalLink::Follow, &status);
         EXPECT_TRUE(S_ISREG(status.st_mode));
         return outcome;
     },
     0},
    {"StatusOfClosedDescriptor",
     [](const Place &) {
         struct stat status;
         return XAPlatformStatusOf(-1, &status);
     },
     EBADF},
    {"ReadFolderOfFile",
     [](const Place &at) {
         char buffer[256];
         size_t length = 1;
         return XAPlatformReadFolder(at.file, buffer, sizeof buffer, &length);
     },
     ENOTDIR},
    {"ReadToTheEnd",
     [](const Place &at) {
         char buffer[8];
         size_t first = 0;
         // Starts at 1 so that the 0 expected at the end of the file must have been written by the
         // second call.
         size_t second = 1;
         XAOutcome outcome = XAPlatformRead(at.file, buffer, sizeof buffer, &first);
         // The file holds 3 bytes and the buffer 8: the first read takes all 3 and moves the
         // offset to the end, so this one gets 0 bytes and leaves "abc" in the buffer for the
         // comparison below.
         EXPECT_TRUE(XAPlatformRead(at.file, buffer, sizeof buffer, &second).done());
         EXPECT_EQ(std::string(buffer, first), "abc");
         EXPECT_EQ(second, 0U);
         return outcome;
     },
     0},
    {"ReadOfFolder",
     [](const Place &at) {
         char buffer[8];
         size_t count = 0;
         return XAPlatformRead(at.folder, buffer, sizeof buffer, &count);
     },
     EISDIR},
    {"CurrentFolderTooLong",
     [](const Place &) {
         // Even the shortest path, "/", needs 2 bytes with its terminator, so one byte is too
         // small wherever the test runs.
         char buffer[1];
         return XAPlatformCurrentFolder(buffer, sizeof buffer);
     },
     ERANGE},
    {"UnknownLocale",
     [](const Place &) {
         locale_t made = nullptr;
         XAOutcome outcome = XAPlatformNewLocale(LC_ALL_MASK, "xx_NOWHERE.nothing", &made);
         EXPECT_EQ(made, nullptr);
         return outcome;
     },
     ENOENT},
};

class PlatformCalls : public testing::TestWithParam<CallCase> {};

TEST_P(PlatformCalls, SayHowTheCallWent) {
    const CallCase &row = GetParam();
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("f", "abc");
    dir.link("l", "f");
    int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int file = open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_GE(file, 0);
    // Kept by value before the two closes, which may change errno; the checks come after them and
    // look only at the outcome.
    const XAOutcome outcome = row.call(Place{dir, folder, file});
    close(file);
    close(folder);
    if (row.error == 0) {
        EXPECT_TRUE(outcome.done()) << outcome.reason();
    } else {
        // The system's own refusal, ENOMEM included, is handed on as it is.
        EXPECT_EQ(outcome.kind, XAOutcomeKind::Failed);
        EXPECT_EQ(outcome.error, row.error) << outcome.reason();
    }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Platform, PlatformCalls, testing::ValuesIn(kCallCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
