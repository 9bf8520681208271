// Reading the value of "--set-data" from a small file and of "--copy" from another file's
// attribute: exact bytes, the 4096-byte limit, and a reason for every value that is not had.
#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "cli/XACliHarness.h"
#include "operations/XAValueSources.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFRef.h"
#include "support/XAObjectTestSupport.h"
#include "support/XATableRows.h"

namespace {

using xatest::Bytes;
using xatest::PathString;

using namespace std::string_literals;

// ---- XACreateDataWithContentsOfPath over files of chosen contents

struct ContentsCase {
    const char *name;
    std::string contents;
    bool read; // whether a value results; it is then exactly the contents
    const char *why;
};

// Rows print as their name in test names and failure messages.
void PrintTo(const ContentsCase &row, std::ostream *os) {
    *os << row.name;
}

const ContentsCase kContentsCases[] = {
    {"Empty", "", true, nullptr},
    {"TextWithoutTerminator", "hello", true, nullptr},
    {"BinaryWithNulAndFF", "a\0\xff\0"s, true, nullptr},
    {"Exactly4096Bytes", std::string(4096, 'x'), true, nullptr},
    {"Over4096Bytes", std::string(4097, 'x'), false, "larger than 4096 bytes"},
    {"FarOver4096Bytes", std::string(100000, 'x'), false, "larger than 4096 bytes"},
};

class Contents : public testing::TestWithParam<ContentsCase> {};

TEST_P(Contents, Read) {
    const ContentsCase &row = GetParam();
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string file = dir.file("value", row.contents);
    XAMade<CFDataRef> data = XAReadValueFile(PathString(file).get());
    if (row.read) {
        ASSERT_TRUE(data.object);
        EXPECT_EQ(Bytes(data.object.get()), row.contents);
    } else {
        EXPECT_FALSE(data.object);
        EXPECT_STREQ(data.outcome.reason(), row.why);
    }
}

INSTANTIATE_TEST_SUITE_P(ValueFile, Contents, testing::ValuesIn(kContentsCases), xatest::RowName);

// ---- XACreateDataWithContentsOfPath on paths that are not small regular files

TEST(ValueFile, MissingFileSaysWhy) {
    xatest::TempDir dir;
    XAMade<CFDataRef> data = XAReadValueFile(PathString(dir / "missing").get());
    EXPECT_FALSE(data.object);
    EXPECT_STREQ(data.outcome.reason(), "No such file or directory");
    EXPECT_EQ(XACreateDataWithContentsOfPath(PathString(dir / "missing").get()), nullptr);
}

TEST(ValueFile, DirectoryIsNotAValue) {
    xatest::TempDir dir;
    XAMade<CFDataRef> data = XAReadValueFile(PathString(dir.path()).get());
    EXPECT_FALSE(data.object);
    EXPECT_STREQ(data.outcome.reason(), "Is a directory");
}

TEST(ValueFile, NoPathGivesNoValue) {
    EXPECT_EQ(XACreateDataWithContentsOfPath(nullptr), nullptr);
}

// A FIFO waits for its writer and is read to its end, however late the writer comes.
TEST(ValueFile, FifoIsReadFromItsWriter) {
    xatest::TempDir dir;
    std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int descriptor = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        EXPECT_EQ(write(descriptor, "from", 4), 4);
        EXPECT_EQ(write(descriptor, " fifo", 5), 5);
        close(descriptor);
    });
    auto data = CFRef<CFDataRef>::adopt(XACreateDataWithContentsOfPath(PathString(fifo).get()));
    writer.join();
    ASSERT_TRUE(data);
    EXPECT_EQ(Bytes(data.get()), "from fifo");
}

extern "C" void IgnoreAlarm(int /*signal*/) {}

// A signal caught while the open waits for the writer (as a debugger's or a profiler's would
// be) interrupts the open; the open is made again and the FIFO still read. The writer thread
// blocks the signal, so that it reaches the waiting open.
TEST(ValueFile, FifoWaitGoesOnAfterASignal) {
    xatest::TempDir dir;
    std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct sigaction caught = {};
    caught.sa_handler = IgnoreAlarm; // no SA_RESTART: a waiting call fails with EINTR
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGALRM, &caught, &before), 0);
    std::promise<void> masked;
    std::thread writer([&] {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
        masked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        int descriptor = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        EXPECT_EQ(write(descriptor, "late", 4), 4);
        close(descriptor);
    });
    masked.get_future().wait();
    itimerval every = {{0, 20000}, {0, 20000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
    XAMade<CFDataRef> data = XAReadValueFile(PathString(fifo).get());
    itimerval stop = {};
    setitimer(ITIMER_REAL, &stop, nullptr);
    // A read that gave up early leaves the writer waiting for a reader: give it one.
    int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    close(release);
    sigaction(SIGALRM, &before, nullptr);
    ASSERT_TRUE(data.object) << data.outcome.reason();
    EXPECT_EQ(Bytes(data.object.get()), "late");
}

// A device is never read: /dev/zero would give a 4097th byte at once, /dev/null an empty value.
TEST(ValueFile, DevicesAreRefused) {
    for (const char *device : {"/dev/null", "/dev/zero"}) {
        XAMade<CFDataRef> data = XAReadValueFile(PathString(device).get());
        EXPECT_FALSE(data.object) << device;
        EXPECT_STREQ(data.outcome.reason(), "not a regular file or pipe") << device;
    }
}

// A file of /proc reports a size of 0 whatever it holds: it is read to its end.
TEST(ValueFile, ProcFileIsReadToItsEnd) {
    auto data = CFRef<CFDataRef>::adopt(
        XACreateDataWithContentsOfPath(PathString("/proc/sys/kernel/ostype").get()));
    ASSERT_TRUE(data);
    EXPECT_EQ(Bytes(data.get()), "Linux\n");
}

TEST(ValueFile, TheFileIsOnlyRead) {
    xatest::TempDir dir;
    std::string file = dir.file("value", "keep");
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    auto data = CFRef<CFDataRef>::adopt(XACreateDataWithContentsOfPath(PathString(file).get()));
    ASSERT_TRUE(data);
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// ---- XAAttributeCopyValueData on a descriptor with real attributes

class AttributeValue : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        path_ = dir_.file("source");
        ASSERT_TRUE(xatest::SetXattr(path_, "user.binary", "\xff\0x"s));
        ASSERT_TRUE(xatest::SetXattr(path_, "user.empty", ""));
        descriptor_ = open(path_.c_str(), O_RDONLY);
        ASSERT_GE(descriptor_, 0);
    }
    void TearDown() override {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    XAMade<CFDataRef> Copy(const char *name) {
        return XAReadAttributeValue(kCFAllocatorDefault,
                                    XATarget::OnDescriptor(descriptor_, path_.c_str()), name);
    }

    xatest::TempDir dir_;
    std::string path_;
    int descriptor_ = -1;
};

TEST_F(AttributeValue, ExactBytes) {
    XAMade<CFDataRef> data = Copy("user.binary");
    ASSERT_TRUE(data.object);
    EXPECT_EQ(Bytes(data.object.get()), "\xff\0x"s);
    auto copied = CFRef<CFDataRef>::adopt(
        XAAttributeCopyValueData(kCFAllocatorDefault, descriptor_, "user.binary"));
    ASSERT_TRUE(copied);
    EXPECT_EQ(Bytes(copied.get()), "\xff\0x"s);
}

TEST_F(AttributeValue, NoValueForMissingOrEmpty) {
    struct {
        const char *name;
        const char *why;
    } const rows[] = {
        {"user.missing", "no such attribute"},
        {"user.empty", "empty value"},
        // The name as typed is not qualified here: that is the caller's step.
        {"binary", "Operation not supported"},
    };
    for (const auto &row : rows) {
        XAMade<CFDataRef> data = Copy(row.name);
        EXPECT_FALSE(data.object) << row.name;
        EXPECT_STREQ(data.outcome.reason(), row.why) << row.name;
    }
}

TEST_F(AttributeValue, BadDescriptorSaysWhy) {
    XAMade<CFDataRef> data = XAReadAttributeValue(
        kCFAllocatorDefault, XATarget::OnDescriptor(-1, nullptr), "user.binary");
    EXPECT_FALSE(data.object);
    EXPECT_STREQ(data.outcome.reason(), "Bad file descriptor");
    EXPECT_EQ(XAAttributeCopyValueData(kCFAllocatorDefault, -1, "user.binary"), nullptr);
}

} // namespace
