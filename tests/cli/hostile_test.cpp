// Hostile files and races, end to end: a FIFO, a socket, devices and a terminal as targets
// and as value sources, a symbolic-link loop, a directory, a file that comes and goes between
// the command line and the run, attributes and name lists that change while they are read, and
// the largest name and value the filesystem takes. Nothing may hang (the harness kills a run
// after its timeout), crash, print anything but the expected lines, or change any file but the
// targets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/XACliCase.h"
#include "support/XATableRows.h"

namespace {

using namespace std::string_literals;

// --- Special files as targets and sources

// "$T" stands for the terminal's path, "$D" for the folder's.
struct HostileRow {
    const char *name;
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    std::map<std::string, std::string> after; // the user. attributes of f afterwards
};

void PrintTo(const HostileRow &row, std::ostream *os) {
    *os << row.name;
}

const std::map<std::string, std::string> kUntouched = {{"user.k", "v"}};

const HostileRow kHostileRows[] = {
    // Targets: a directory is opened without blocking, every other kind is never opened but
    // reached by its path, so a socket is listed too; a link loop is no usable file.
    {"ListEveryKind",
     {"-l", "fifo", "sock", "/dev/null", "$T", "dir", "loop"},
     "fifo\nsock\n/dev/null\n$T\ndir\n",
     "invalid file: loop\n",
     kUntouched},
    {"GetEveryKind",
     {"-gp", "k", "fifo", "sock", "/dev/null", "$T", "dir"},
     "fifo:\nsock:\n/dev/null:\n$T:\ndir:\n",
     "",
     kUntouched},
    {"SetRefusedOnSpecialFiles",
     {"-s", "k", "new", "fifo", "sock", "/dev/null", "$T"},
     "",
     "xattr: fifo: user.k: Operation not permitted\nxattr: sock: user.k: Operation not "
     "permitted\nxattr: /dev/null: user.k: Operation not permitted\nxattr: $T: user.k: "
     "Operation not permitted\n",
     kUntouched},
    // None of them can hold a user. attribute, so none is there to remove: quiet, as for an
    // attribute that a file lacks.
    {"DeleteOnSpecialFilesIsQuiet",
     {"-d", "k", "fifo", "sock", "/dev/null", "$T"},
     "",
     "",
     kUntouched},
    {"DirectoryIsATarget",
     {"-s", "k", "on dir", "-g", "k", "dir"},
     "dir\n\tuser.k\ton dir\n",
     "",
     kUntouched},
    // Value sources. A terminal, a device and a socket are never read (nothing may wait for a
    // key press, nor read /dev/zero forever), a link loop cannot be opened, a directory cannot
    // be read. A FIFO waits for its writer: see the value-file tests.
    {"SetDataFromDevNull",
     {"-sd", "n", "/dev/null", "f"},
     "",
     "xattr: /dev/null: user.n: not a regular file or pipe\n",
     kUntouched},
    {"SetDataFromDevZero",
     {"-sd", "n", "/dev/zero", "f"},
     "",
     "xattr: /dev/zero: user.n: not a regular file or pipe\n",
     kUntouched},
    {"SetDataFromTerminal",
     {"-sd", "n", "$T", "f"},
     "",
     "xattr: $T: user.n: not a regular file or pipe\n",
     kUntouched},
    {"SetDataFromSocket",
     {"-sd", "n", "sock", "f"},
     "",
     "xattr: sock: user.n: not a regular file or pipe\n",
     kUntouched},
    {"SetDataFromDirectory",
     {"-sd", "n", "dir", "f"},
     "",
     "xattr: dir: user.n: Is a directory\n",
     kUntouched},
    {"SetDataFromLinkLoop",
     {"-sd", "n", "loop", "f"},
     "",
     "xattr: loop: user.n: Too many levels of symbolic links\n",
     kUntouched},
    {"CopyFromSpecialFiles",
     {"-c", "k", "fifo", "-c", "k", "/dev/null", "-c", "k", "$T", "-c", "k", "sock", "f"},
     "",
     "xattr: fifo: user.k: no such attribute\nxattr: /dev/null: user.k: no such "
     "attribute\nxattr: $T: user.k: no such attribute\nxattr: sock: user.k: no such attribute\n",
     kUntouched},
    {"CopyFromLinkLoop",
     {"-c", "k", "loop", "f"},
     "",
     "xattr: loop: user.k: Too many levels of symbolic links\n",
     kUntouched},
};

// A folder with one file of each kind, and a terminal (the follower side of a new
// pseudo-terminal, which is never this process's controlling terminal).
class HostileFiles : public ::testing::TestWithParam<HostileRow> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        dir_.file("f");
        ASSERT_TRUE(xatest::SetXattr(dir_ / "f", "user.k", "v"));
        ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
        ASSERT_EQ(mkdir((dir_ / "dir").c_str(), 0700), 0);
        ASSERT_EQ(symlink("loop", (dir_ / "loop").c_str()), 0);
        int sock = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = dir_ / "sock";
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        close(sock);
        leader_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (leader_ < 0 || grantpt(leader_) != 0 || unlockpt(leader_) != 0) {
            GTEST_SKIP() << "no pseudo-terminal to test with";
        }
        terminal_ = ptsname(leader_);
    }
    void TearDown() override {
        if (leader_ >= 0) {
            close(leader_);
        }
    }

    std::string Expand(const std::string &text) const {
        std::string expanded = xatest::Expand(text, dir_.path());
        for (size_t at = expanded.find("$T"); at != std::string::npos;
             at = expanded.find("$T", at)) {
            expanded.replace(at, 2, terminal_);
        }
        return expanded;
    }

    std::map<std::string, std::string> UserAttributes(const std::string &name) const {
        std::map<std::string, std::string> attributes;
        for (const auto &attribute : xatest::UserXattrNames(dir_ / name)) {
            attributes[attribute] = xatest::GetXattr(dir_ / name, attribute).value_or("?");
        }
        return attributes;
    }

    xatest::TempDir dir_;
    int leader_ = -1;
    std::string terminal_;
};

TEST_P(HostileFiles, NeitherHangsNorChangesOtherFiles) {
    const HostileRow &row = GetParam();
    std::vector<std::string> arguments;
    for (const auto &argument : row.arguments) {
        arguments.push_back(Expand(argument));
    }
    bool changesDir = row.arguments.back() == "dir";
    xatest::RunResult result = xatest::Run(XATTR_BIN, arguments, dir_.path(), 20);
    EXPECT_EQ(result.out, Expand(row.out));
    EXPECT_EQ(result.err, Expand(row.err));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(UserAttributes("f"), row.after);
    if (!changesDir) {
        EXPECT_TRUE(UserAttributes("dir").empty());
    }
    EXPECT_TRUE(xatest::UserXattrNames("/dev/null").empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileFiles, ::testing::ValuesIn(kHostileRows), xatest::RowName);

// --- Races

// Runs body again and again while change runs in a loop on another thread: at least a few
// times, and more while the time allows (far fewer runs where the programs run slowly, as under
// memcheck).
template <typename Change, typename Body> void RaceWith(Change change, Body body) {
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        while (!stop.load()) {
            change();
        }
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int round = 0; round < 60 && (round < 3 || std::chrono::steady_clock::now() < until);
         ++round) {
        body();
    }
    stop.store(true);
    changer.join();
}

class Races : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        // A bystander: nothing done to the racing file may reach it.
        dir_.file("other");
        ASSERT_TRUE(xatest::SetXattr(dir_ / "other", "user.keep", "kept"));
    }
    void TearDown() override {
        EXPECT_EQ(xatest::UserXattrNames(dir_ / "other"), std::vector<std::string>{"user.keep"});
        EXPECT_EQ(xatest::GetXattr(dir_ / "other", "user.keep").value_or(""), "kept");
    }
    xatest::TempDir dir_;
};

// The file is made and removed in a loop, so it may vanish between the status query of the
// command line and the open of the run, or appear between them.
TEST_F(Races, FileComesAndGoes) {
    std::string path = dir_ / "r";
    const std::set<std::string> outs = {
        "r\n\tuser.k\tv\n",                               // there all along
        "",                                               // gone before the run
        dir_ / "r\n",                                     // missing, and still at the run
        dir_ / "r\n" + dir_.path() + "/r\n\tuser.k\tv\n", // missing, then back for the run
    };
    const std::set<std::string> errs = {"", "xattr: r: No such file or directory\n",
                                        "xattr: " + dir_ / "r: No such file or directory\n"};
    RaceWith(
        [&] {
            close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
            unlink(path.c_str());
        },
        [&] {
            xatest::RunResult result =
                xatest::Run(XATTR_BIN, {"-s", "k", "v", "-l", "r"}, dir_.path());
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(outs.count(result.out), 1u) << result.out;
            EXPECT_EQ(errs.count(result.err), 1u) << result.err;
        });
}

// One attribute is set small, set large and removed in a loop: between the size query and the
// read it may grow, shrink or vanish. Every reader shows one whole value or none, and a copy
// writes one whole value or reports that it had none.
TEST_F(Races, ValueChangesBetweenSizeAndRead) {
    std::string path = dir_.file("g");
    dir_.file("h");
    const std::string small = "s";
    const std::string large(3000, 'L');
    const std::set<std::string> values = {small, large};
    RaceWith(
        [&] {
            setxattr(path.c_str(), "user.x", small.data(), small.size(), 0);
            setxattr(path.c_str(), "user.x", large.data(), large.size(), 0);
            removexattr(path.c_str(), "user.x");
        },
        [&] {
            xatest::RunResult list = xatest::Run(XATTR_BIN, {"-l", "-g", "x", "g"}, dir_.path());
            EXPECT_EQ(list.status, 0);
            EXPECT_EQ(list.err, "");
            std::regex line("g\n(\tuser\\.x\t(s|L{3000})\n)?g\n(\tuser\\.x\t(s|L{3000})\n)?");
            EXPECT_TRUE(std::regex_match(list.out, line)) << list.out.substr(0, 200);

            xatest::RunResult copy = xatest::Run(XATTR_BIN, {"-c", "x", "g", "h"}, dir_.path());
            EXPECT_EQ(copy.status, 0);
            EXPECT_EQ(copy.out, "");
            auto copied = xatest::GetXattr(dir_ / "h", "user.x");
            if (copy.err.empty()) {
                ASSERT_TRUE(copied.has_value());
                EXPECT_EQ(values.count(*copied), 1u) << copied->substr(0, 20);
            } else {
                EXPECT_EQ(copy.err.rfind("xattr: g: user.x: ", 0), 0u) << copy.err;
            }
            removexattr((dir_ / "h").c_str(), "user.x");
        });
}

// Names are added and removed in a loop while the list runs: each printed line is a whole
// name with its own value, never a piece of the name list.
TEST_F(Races, NameListChangesWhileListing) {
    std::string path = dir_.file("g");
    ASSERT_TRUE(xatest::SetXattr(path, "user.stay", "here"));
    RaceWith(
        [&] {
            for (int i = 0; i < 8; ++i) {
                std::string name = "user.n" + std::to_string(i);
                setxattr(path.c_str(), name.c_str(), name.data(), name.size(), 0);
            }
            for (int i = 0; i < 8; ++i) {
                removexattr(path.c_str(), ("user.n" + std::to_string(i)).c_str());
            }
        },
        [&] {
            xatest::RunResult result = xatest::Run(XATTR_BIN, {"-lp", "g"}, dir_.path());
            EXPECT_EQ(result.status, 0);
            // The list is read again while it grows, with room to spare and at last with the
            // kernel's largest size: no writer can outrun it.
            EXPECT_EQ(result.err, "");
            std::regex whole("g:\n((user\\.stay=here|(user\\.n[0-7])=\\3)\n)*");
            EXPECT_TRUE(std::regex_match(result.out, whole)) << result.out;
        });
}

// A writer adds and removes names in a loop, without pause, while the file is listed and got a
// thousand times in one run: every list is read whole, however often it grew between its size
// query and its read, and each file's lines are whole names with their own values.
TEST_F(Races, BusyNameListIsAlwaysReadWhole) {
    std::string path = dir_.file("g");
    ASSERT_TRUE(xatest::SetXattr(path, "user.stay", "here"));
    const int named = 1000;
    std::vector<std::string> arguments = {"-gp", "stay", "-lp"};
    arguments.insert(arguments.end(), named, "g");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (unsigned round = 0; !stop.load(); ++round) {
            std::string name = "user.busy" + std::to_string(round % 16);
            setxattr(path.c_str(), name.c_str(), name.data(), name.size(), 0);
            removexattr(path.c_str(), ("user.busy" + std::to_string((round + 8) % 16)).c_str());
        }
    });
    xatest::RunResult result = xatest::Run(XATTR_BIN, arguments, dir_.path(), 120);
    stop.store(true);
    writer.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.err.empty()) << result.err.substr(0, 200);
    // Each file: the get's header and line, then the list's header and whole lines.
    std::istringstream lines(result.out);
    std::regex line(R"(user\.stay=here|(user\.busy1?[0-9])=\1)");
    int headers = 0;
    int stays = 0;
    std::string broken;
    for (std::string text; std::getline(lines, text);) {
        if (text == "g:") {
            ++headers;
        } else if (!std::regex_match(text, line)) {
            broken = text;
        } else {
            stays += text == "user.stay=here" ? 1 : 0;
        }
    }
    EXPECT_EQ(broken, "");
    EXPECT_EQ(headers, 2 * named);
    EXPECT_EQ(stays, 2 * named);
}

// --- The largest attribute the filesystem takes

// The longest value, up to the system's limit, that name can hold on path.
size_t LargestValue(const std::string &path, const std::string &name) {
    size_t low = 0;
    size_t high = 65536 + 1; // XATTR_SIZE_MAX + 1 is always refused
    while (high - low > 1) {
        size_t middle = (low + high) / 2;
        std::string value(middle, 'a');
        if (setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0) {
            low = middle;
        } else {
            high = middle;
        }
    }
    removexattr(path.c_str(), name.c_str());
    return low;
}

// A name of 255 bytes (the system's limit) with the largest value the filesystem takes, on
// tmpfs where it takes user attributes (the largest values) and on the test folder's own
// filesystem: listed, got, copied and deleted whole.
TEST(LargestAttribute, IsHandledWhole) {
    for (const char *base : {"/dev/shm", "/tmp"}) {
        xatest::TempDir dir(base);
        if (!dir.ok() || !xatest::UserXattrsSupported(dir.path())) {
            continue;
        }
        SCOPED_TRACE(base);
        std::string name = "user." + std::string(250, 'n');
        std::string source = dir.file("src");
        std::string target = dir.file("dst");
        size_t size = LargestValue(source, name);
        ASSERT_GT(size, 0u);
        std::string value(size, 'v');
        ASSERT_TRUE(xatest::SetXattr(source, name, value));

        // Compared as booleans: a failure must not print some 64 KiB of value.
        xatest::RunResult shown = xatest::Run(XATTR_BIN, {"-l", "-gp", name, "src"}, dir.path());
        std::string expected = "src:\n";
        expected.append(name).append("=").append(value).append("\nsrc\n\t");
        expected.append(name).append("\t").append(value).append("\n");
        EXPECT_TRUE(shown.out == expected)
            << shown.out.size() << " bytes printed for a value of " << size;
        EXPECT_EQ(shown.err, "");

        xatest::RunResult copied = xatest::Run(XATTR_BIN, {"-c", name, "src", "dst"}, dir.path());
        EXPECT_EQ(copied.out, "");
        EXPECT_EQ(copied.err, "");
        EXPECT_TRUE(xatest::GetXattr(target, name).value_or("") == value);
        xatest::RunResult deleted = xatest::Run(XATTR_BIN, {"-d", name, "src"}, dir.path());
        EXPECT_EQ(deleted.out + deleted.err, "");
        EXPECT_FALSE(xatest::GetXattr(source, name).has_value());

        // One byte more than the system's name limit is refused by the system, with a message.
        std::string tooLong = name + "x";
        xatest::RunResult refused = xatest::Run(XATTR_BIN, {"-d", tooLong, "dst"}, dir.path());
        EXPECT_EQ(refused.err, "xattr: dst: " + tooLong + ": name is longer than 255 bytes\n");
        EXPECT_TRUE(xatest::GetXattr(target, name).value_or("") == value);
    }
}

} // namespace
