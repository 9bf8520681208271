// A walk never reaches outside its tree, whatever another process swaps while it runs: each
// walking command runs round after round while a second thread swaps folders of the tree for
// links to a canary folder, files for links to the canary's files, and files for FIFOs whose
// writers wait for a reader. The canary must keep every attribute as it was (and none of its
// values may be printed), and no writer may be released, in each way a run reaches entries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/XACliCase.h"

namespace {

constexpr int kFolders = 12;
constexpr int kFiles = 30;
constexpr int kCanaryFiles = kFiles;
constexpr int kFifos = 8;
const char *const kSecret = "canary-value";
// How long each swap stays in place: long enough for a walk to meet it.
constexpr std::chrono::microseconds kHeld{200};

// What shows that a run reached the tree: a file beside the swaps printed, given trusted.k,
// or stripped of its user. attribute.
enum class Reached { Printed, Set, Deleted };

struct RaceRow {
    std::string name;
    const char *way; // XA_ENTRY_WAY
    std::vector<std::string> arguments;
    Reached reached;
};

void PrintTo(const RaceRow &row, std::ostream *os) {
    *os << row.name;
}

// Every attribute of the file itself (a link's own), name by name.
std::map<std::string, std::string> OwnAttributes(const std::string &path) {
    std::map<std::string, std::string> attributes;
    char names[4096];
    ssize_t length = llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[256];
        ssize_t got = lgetxattr(path.c_str(), names + at, value, sizeof value);
        attributes[names + at] = got < 0 ? "(unreadable)" : std::string(value, got);
    }
    return attributes;
}

class TreeRace : public testing::TestWithParam<RaceRow> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root for trusted. attributes on links and FIFOs";
        }
        // valgrind does not know the calls on (folder, name): under it only /proc can be tried.
        if (xatest::ProgramIsWrapped(XATTR_BIN) && std::string(GetParam().way) == "entry") {
            GTEST_SKIP() << "the program runs through a wrapper that lacks the entry calls";
        }
        MakeCanary();
        for (int folder = 0; folder < kFolders; ++folder) {
            for (int file = 0; file < kFiles; ++file) {
                std::string path = dir_.file(FilePath(folder, file));
                ASSERT_TRUE(xatest::SetXattr(path, "user.t", "tree"));
            }
            dir_.file("tree/d" + std::to_string(folder) + "/s/g");
        }
        ASSERT_TRUE(xatest::SetXattr(dir_.file("tree/stable"), "user.t", "tree"));
        MakeWaitingWriters();
    }
    void TearDown() override {
        // Every writer still waiting is let go by a reader, then reaped.
        for (size_t index = 0; index < writers_.size(); ++index) {
            int reader = open(Fifo(static_cast<int>(index)).c_str(), O_RDONLY | O_NONBLOCK);
            if (waitpid(writers_[index], nullptr, 0) < 0) {
                kill(writers_[index], SIGKILL);
            }
            if (reader >= 0) {
                close(reader);
            }
        }
    }

    void MakeCanary() {
        canary_ = dir_.folder("canary");
        std::vector<std::string> files = {canary_};
        for (int index = 0; index < kCanaryFiles; ++index) {
            files.push_back(dir_.file("canary/f" + std::to_string(index)));
        }
        for (const std::string &file : files) {
            ASSERT_TRUE(xatest::SetXattr(file, "user.keep", kSecret));
            ASSERT_EQ(setxattr(file.c_str(), "trusted.keep", kSecret, std::strlen(kSecret), 0), 0);
            before_[file] = OwnAttributes(file);
        }
    }
    // FIFOs outside the tree, each with a writer blocked in its open; the swaps only add and
    // remove other names for them, so the writers wait on the FIFOs whatever their names.
    void MakeWaitingWriters() {
        dir_.folder("fifos");
        dir_.folder("files-aside");
        for (int index = 0; index < kFifos; ++index) {
            ASSERT_EQ(mkfifo(Fifo(index).c_str(), 0644), 0);
            pid_t writer = fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                int fifo = open(Fifo(index).c_str(), O_WRONLY);
                _exit(fifo < 0 ? 2 : 0);
            }
            writers_.push_back(writer);
        }
    }
    std::string Fifo(int index) const { return dir_ / ("fifos/p" + std::to_string(index)); }
    static std::string FilePath(int folder, int file) {
        return "tree/d" + std::to_string(folder) + "/f" + std::to_string(file);
    }

    // One round of every swap, each undone before the next: a folder for a link to the canary
    // (whose files have the names of the tree's), then each file of another folder, in place,
    // for a FIFO and then for a link to a file of the canary. Any step may fail as the walk runs
    // beside it; only what the walk does counts.
    void SwapOnce(int round) const {
        const std::string folder = dir_ / ("tree/d" + std::to_string(round % kFolders));
        const std::string aside = dir_ / "aside";
        [[maybe_unused]] int step = rename(folder.c_str(), aside.c_str());
        step = symlink(canary_.c_str(), folder.c_str());
        std::this_thread::sleep_for(kHeld);
        step = unlink(folder.c_str());
        step = rename(aside.c_str(), folder.c_str());
        const int swapped = (round + kFolders / 2) % kFolders;
        for (int file = 0; file < kFiles; ++file) {
            const std::string path = dir_ / FilePath(swapped, file);
            step = rename(path.c_str(), (dir_ / ("files-aside/" + std::to_string(file))).c_str());
            step = link(Fifo(file % kFifos).c_str(), path.c_str());
        }
        std::this_thread::sleep_for(kHeld);
        for (int file = 0; file < kFiles; ++file) {
            const std::string path = dir_ / FilePath(swapped, file);
            step = unlink(path.c_str());
            step = symlink((canary_ + "/f" + std::to_string(file % kCanaryFiles)).c_str(),
                           path.c_str());
        }
        std::this_thread::sleep_for(kHeld);
        for (int file = 0; file < kFiles; ++file) {
            const std::string path = dir_ / FilePath(swapped, file);
            step = unlink(path.c_str());
            step = rename((dir_ / ("files-aside/" + std::to_string(file))).c_str(), path.c_str());
        }
        std::this_thread::sleep_for(kHeld);
    }

    int ReleasedWriters() const {
        int released = 0;
        for (pid_t writer : writers_) {
            released += waitpid(writer, nullptr, WNOHANG) == writer ? 1 : 0;
        }
        return released;
    }

    xatest::TempDir dir_;
    std::string canary_;
    std::map<std::string, std::map<std::string, std::string>> before_;
    std::vector<pid_t> writers_;
};

TEST_P(TreeRace, NeverReachesOutsideTheTree) {
    const RaceRow &row = GetParam();
    xatest::RunOptions options;
    options.cwd = dir_.path();
    options.environment = {{"XA_ENTRY_WAY", row.way}};
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (int round = 0; !stop; ++round) {
            SwapOnce(round);
        }
    });
    // Seconds in all under a wrapper as slow as valgrind, a fraction of one otherwise.
    const int rounds = xatest::ProgramIsWrapped(XATTR_BIN) ? 2 : 40;
    std::string printed;
    for (int round = 0; round < rounds; ++round) {
        printed += xatest::Run(XATTR_BIN, row.arguments, options).out;
    }
    stop = true;
    swapper.join();
    for (const auto &[file, attributes] : before_) {
        EXPECT_EQ(OwnAttributes(file), attributes) << file;
    }
    EXPECT_EQ(printed.find(kSecret), std::string::npos);
    EXPECT_EQ(ReleasedWriters(), 0);
    // The walk did reach the tree itself.
    const std::string stable = dir_ / "tree/stable";
    switch (row.reached) {
    case Reached::Printed:
        EXPECT_NE(printed.find("tree/stable"), std::string::npos);
        break;
    case Reached::Set:
        EXPECT_EQ(xatest::GetXattr(stable, "trusted.k"), "v");
        break;
    case Reached::Deleted:
        EXPECT_EQ(xatest::GetXattr(stable, "user.t"), std::nullopt);
        break;
    }
}

std::vector<RaceRow> RaceRows() {
    const std::vector<RaceRow> commands = {
        {"Set", "", {"-r", "-s", "trusted.k", "v", "tree"}, Reached::Set},
        {"TwoSets", "", {"-r", "-s", "trusted.k", "v", "-s", "user.k", "v", "tree"}, Reached::Set},
        {"List", "", {"-r", "-l", "tree"}, Reached::Printed},
        {"Dump", "", {"-r", "--dump", "-m", "-", "tree"}, Reached::Printed},
        {"DeleteAll", "", {"-r", "-da", "tree"}, Reached::Deleted},
        {"SetLinksThemselves", "", {"-r", "-nd", "-s", "trusted.k", "v", "tree"}, Reached::Set},
    };
    std::vector<RaceRow> rows;
    for (const char *way : {"entry", "proc"}) {
        for (RaceRow row : commands) {
            row.name += way[0] == 'e' ? "EntryCalls" : "Proc";
            row.way = way;
            rows.push_back(row);
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Commands, TreeRace, testing::ValuesIn(RaceRows()), xatest::RowName);

} // namespace
