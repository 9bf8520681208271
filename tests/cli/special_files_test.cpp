// Files that are neither regular files nor folders, end to end: a FIFO, character devices and a
// socket are never opened, as targets, in the snapshot or as copy sources. Their attributes are
// read and written by path; Linux keeps no user. attributes on them, so a set of one is refused
// and a delete of one is quiet, while trusted. attributes work as root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/XACliCase.h"

namespace {

// A child that opens the FIFO at path for writing, which blocks until a reader opens it, and
// then writes "hello". It tells the parent, through a pipe, just before it opens.
class BlockedWriter {
  public:
    explicit BlockedWriter(const std::string &path) {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(ready[1]);
            int fifo = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            _exit(fifo >= 0 && write(fifo, "hello", 5) == 5 ? 0 : 1);
        }
        close(ready[1]);
        char byte;
        // The child's end closes when it is about to open; give it a moment to block there.
        EXPECT_GE(read(ready[0], &byte, 1), 0);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~BlockedWriter() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    BlockedWriter(const BlockedWriter &) = delete;
    BlockedWriter &operator=(const BlockedWriter &) = delete;

    bool started() const { return pid_ > 0; }
    // Whether the child is still there, which it is only while its open waits: once released it
    // writes and ends at once (or dies of SIGPIPE if its reader has gone).
    bool stillWaiting() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return waitpid(pid_, nullptr, WNOHANG) == 0;
    }
    // The wait status of the child, once it has ended.
    int reap() {
        int status = -1;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return status;
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

TEST(Fifo, WriterStaysBlockedThroughEveryOperation) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    dir.file("f");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    BlockedWriter writer(dir / "fifo");
    ASSERT_TRUE(writer.started());

    // The FIFO as a copy source, as a target of every operation, and in its snapshot.
    xatest::RunResult result = xatest::Run(
        XATTR_BIN, {"-c", "k", "fifo", "-d", "k", "-s", "k", "v", "-g", "k", "-l", "fifo", "f"},
        dir.path());
    EXPECT_EQ(result.out, "fifo\nfifo\nf\n\tuser.k\tv\nf\n\tuser.k\tv\n");
    EXPECT_EQ(result.err, "xattr: fifo: user.k: no such attribute\n"
                          "xattr: fifo: user.k: Operation not permitted\n");
    EXPECT_EQ(result.status, 0);
    // Asserted: a writer that is gone leaves no one to release below, and the open would wait.
    ASSERT_TRUE(writer.stillWaiting()) << "the FIFO was opened: its writer was let go";

    // The writer is still whole: a reader now gets what it writes.
    int reader = open((dir / "fifo").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 5);
    close(reader);
    EXPECT_STREQ(got, "hello");
    int status = writer.reap();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// --- As root: devices made with mknod in a tmpfs folder, and a socket

// Binds a socket at path and closes it, leaving the socket file.
bool MakeSocketFile(const std::string &path) {
    int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (sock < 0 || path.size() >= sizeof address.sun_path) {
        return false;
    }
    path.copy(address.sun_path, path.size());
    bool bound = bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(sock);
    return bound;
}

std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SpecialFilesAsRoot : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root: mknod and trusted. attributes are for root alone";
        }
        ASSERT_TRUE(dir_.ok());
        // A device with a driver (the numbers of /dev/null), one whose numbers have none (an
        // open of it would fail with ENXIO, so a run that opened it could not list it), and a
        // socket, which no open takes either.
        ASSERT_EQ(mknod((dir_ / "dev-null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        ASSERT_EQ(mknod((dir_ / "dev-none").c_str(), S_IFCHR | 0600, makedev(240, 0)), 0);
        int probe = open((dir_ / "dev-none").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe >= 0) {
            close(probe);
            GTEST_SKIP() << "character device 240:0 has a driver on this machine";
        }
        ASSERT_EQ(errno, ENXIO);
        ASSERT_TRUE(MakeSocketFile(dir_ / "sock"));
        dir_.file("f");
    }

    // Runs xattr in the folder. Where there is strace, runs it again under strace (every
    // command here may be run twice) and fails if any open names one of the special files; the
    // leak checker of a sanitizer build cannot work under a tracer, so that run goes without it.
    xatest::RunResult RunUnopened(const std::vector<std::string> &arguments) {
        xatest::RunResult result = xatest::Run(XATTR_BIN, arguments, dir_.path());
        if (access("/usr/bin/strace", X_OK) != 0) {
            return result;
        }
        std::string log = dir_ / "opens.log";
        xatest::RunOptions traced;
        traced.cwd = dir_.path();
        traced.prefix = {"/usr/bin/strace",           "-f", "-qq", "-e",
                         "trace=open,openat,openat2", "-o", log};
        traced.environment = {{"LSAN_OPTIONS", "detect_leaks=0"}};
        xatest::Run(XATTR_BIN, arguments, traced);
        std::string opens = ReadAll(log);
        EXPECT_NE(opens.find("openat"), std::string::npos) << "strace saw no open at all";
        for (const char *name : {"\"dev-null\"", "\"dev-none\"", "\"sock\""}) {
            EXPECT_EQ(opens.find(name), std::string::npos) << name << " was opened:\n" << opens;
        }
        return result;
    }

    xatest::TempDir dir_{"/dev/shm"};
};

TEST_F(SpecialFilesAsRoot, ListedAndGivenTrustedAttributesWithoutBeingOpened) {
    xatest::RunResult set =
        RunUnopened({"-s", "trusted.k", "v", "-s", "u", "w", "-l", "dev-null", "dev-none", "sock"});
    EXPECT_EQ(set.out,
              "dev-null\n\ttrusted.k\tv\ndev-none\n\ttrusted.k\tv\nsock\n\ttrusted.k\tv\n");
    EXPECT_EQ(set.err, "xattr: dev-null: user.u: Operation not permitted\n"
                       "xattr: dev-none: user.u: Operation not permitted\n"
                       "xattr: sock: user.u: Operation not permitted\n");
    EXPECT_EQ(set.status, 0);
    for (const char *name : {"dev-null", "dev-none", "sock"}) {
        EXPECT_EQ(xatest::GetXattr(dir_ / name, "trusted.k"), "v") << name;
    }

    // A device as the copy source, then the removals: the user. one, which cannot be there,
    // quietly.
    xatest::RunResult copied = RunUnopened({"-c", "trusted.k", "dev-none", "f"});
    EXPECT_EQ(copied.out + copied.err, "");
    EXPECT_EQ(xatest::GetXattr(dir_ / "f", "trusted.k"), "v");
    xatest::RunResult removed = RunUnopened(
        {"-d", "trusted.k", "-d", "u", "-gp", "trusted.k", "dev-null", "dev-none", "sock"});
    EXPECT_EQ(removed.out, "dev-null:\ndev-none:\nsock:\n");
    EXPECT_EQ(removed.err, "");
    for (const char *name : {"dev-null", "dev-none", "sock"}) {
        EXPECT_FALSE(xatest::GetXattr(dir_ / name, "trusted.k").has_value()) << name;
    }
}

} // namespace
