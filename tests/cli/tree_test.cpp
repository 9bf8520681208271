// Trees, symbolic links and the strict exit status, end to end on real trees: the walk's order
// and joined names, links below the top never followed (acted on themselves with -nd), special
// files never opened, odd names, folders that cannot be read or lie on their own way down, the
// descriptor limit, and every status of --strict.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/XACliCase.h"

namespace {

using namespace std::string_literals;

// The tree every row runs on, in a fresh folder that is the current directory:
//   outside              a file beside the tree, user.k = "outside"
//   top/B  top/b  top/sp ace  top/a/z  top/a/y/f    files, user.k = their own name
//   top/a top/a/y        folders
//   top/dirlink -> a   top/filelink -> b   top/outside -> ../outside   top/dangling -> nowhere
//   top/fifo             a FIFO (opening it would wait for a writer)
class Tree : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        for (const char *name :
             {"outside", "top/B", "top/b", "top/sp ace", "top/a/z", "top/a/y/f"}) {
            std::string path = dir_.file(name);
            ASSERT_TRUE(xatest::SetXattr(path, "user.k", name));
        }
        ASSERT_EQ(symlink("a", (dir_ / "top/dirlink").c_str()), 0);
        ASSERT_EQ(symlink("b", (dir_ / "top/filelink").c_str()), 0);
        ASSERT_EQ(symlink("../outside", (dir_ / "top/outside").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (dir_ / "top/dangling").c_str()), 0);
        ASSERT_EQ(mkfifo((dir_ / "top/fifo").c_str(), 0644), 0);
    }
    xatest::RunResult Run(const std::vector<std::string> &arguments) {
        return xatest::Run(XATTR_BIN, arguments, dir_.path());
    }
    xatest::TempDir dir_;
};

struct TreeRow {
    const char *name;
    std::vector<std::string> arguments;
    std::string out; // "$D" stands for the folder's path
    std::string err;
    int status = 0;
};

void PrintTo(const TreeRow &row, std::ostream *os) {
    *os << row.name;
}

class TreeRows : public Tree, public testing::WithParamInterface<TreeRow> {};

// The ways a walk may reach its entries, as XA_ENTRY_WAY chooses them ("" leaves it to the run).
// valgrind does not know the entry calls, so a run through a wrapper leaves them out.
std::vector<std::string> EntryWays() {
    if (xatest::ProgramIsWrapped(XATTR_BIN)) {
        return {"", "proc"};
    }
    return {"", "entry", "proc"};
}

// Each row prints the same whichever way the walk reaches its entries.
TEST_P(TreeRows, Run) {
    const TreeRow &row = GetParam();
    for (const std::string &way : EntryWays()) {
        xatest::RunOptions options;
        options.cwd = dir_.path();
        if (!way.empty()) {
            options.environment = {{"XA_ENTRY_WAY", way}};
        }
        xatest::RunResult result = xatest::Run(XATTR_BIN, row.arguments, options);
        EXPECT_EQ(result.out, xatest::Expand(row.out, dir_.path())) << way;
        EXPECT_EQ(result.err, xatest::Expand(row.err, dir_.path())) << way;
        EXPECT_EQ(result.status, row.status) << way;
    }
}

const std::string kWalked = "top/B\n\tuser.k\ttop/B\n"
                            "top/a\n"
                            "top/a/y\n"
                            "top/a/y/f\n\tuser.k\ttop/a/y/f\n"
                            "top/a/z\n\tuser.k\ttop/a/z\n"
                            "top/b\n\tuser.k\ttop/b\n";
const std::string kFifo = "top/fifo\n";
const std::string kSpace = "top/sp ace\n\tuser.k\ttop/sp ace\n";

const TreeRow kWalkRows[] = {
    // The top, then depth first, each folder's names in byte order ("B" before "a"); links are
    // passed over, the FIFO is listed through its path without being opened.
    {"ByteOrderDepthFirst", {"-r", "-g", "k", "top"}, "top\n" + kWalked + kFifo + kSpace, ""},
    {"TrailingSlashJoinsOnce",
     {"-r", "-g", "k", "top/"},
     "top/\ntop/B\n\tuser.k\ttop/B\ntop/a\ntop/a/y\ntop/a/y/f\n\tuser.k\ttop/a/y/f\n"
     "top/a/z\n\tuser.k\ttop/a/z\ntop/b\n\tuser.k\ttop/b\ntop/fifo\ntop/sp ace\n"
     "\tuser.k\ttop/sp ace\n",
     ""},
    // With -nd every link is an entry of its own, reached without following it.
    {"LinksActedOnWithNoDereference",
     {"-r", "-nd", "-g", "k", "top"},
     "top\ntop/B\n\tuser.k\ttop/B\ntop/a\ntop/a/y\ntop/a/y/f\n\tuser.k\ttop/a/y/f\n"
     "top/a/z\n\tuser.k\ttop/a/z\ntop/b\n\tuser.k\ttop/b\ntop/dangling\ntop/dirlink\n"
     "top/fifo\ntop/filelink\ntop/outside\n" +
         kSpace,
     ""},
    // A link named on the command line is followed into its folder, unless -nd.
    {"LinkArgumentWalked",
     {"-r", "-g", "k", "top/dirlink"},
     "top/dirlink\ntop/dirlink/y\ntop/dirlink/y/f\n\tuser.k\ttop/a/y/f\n"
     "top/dirlink/z\n\tuser.k\ttop/a/z\n",
     ""},
    {"LinkArgumentItselfWithNoDereference",
     {"-r", "-nd", "-g", "k", "top/dirlink"},
     "top/dirlink\n",
     ""},
    {"NamesOfTheWholeTree",
     {"-r", "-ln", "top/a"},
     "top/a\ntop/a/y\ntop/a/y/f\n\tuser.k\ntop/a/z\n\tuser.k\n",
     ""},
    {"FileArgumentNotWalked", {"-r", "-g", "k", "top/b"}, "top/b\n\tuser.k\ttop/b\n", ""},
    // Without -r a link argument is followed to its target's attributes; with -nd it is the
    // link, and a dangling link is a file, not a missing one.
    {"LinkArgumentFollowed", {"-g", "k", "top/outside"}, "top/outside\n\tuser.k\toutside\n", ""},
    {"LinkArgumentItself", {"-nd", "-g", "k", "top/outside"}, "top/outside\n", ""},
    {"DanglingLinkMissing",
     {"-g", "k", "top/dangling"},
     "$D/top/dangling\n",
     "xattr: $D/top/dangling: No such file or directory\n"},
    {"DanglingLinkItself", {"-nd", "-l", "top/dangling"}, "top/dangling\n", ""},
    // Linux keeps no user. attribute on a link: a set is refused, a delete ends as asked.
    {"SetOnLinkRefused",
     {"-nd", "-s", "k", "new", "top/filelink"},
     "",
     "xattr: top/filelink: user.k: Operation not permitted\n"},
    {"DeleteOnLinkQuiet", {"-nd", "-d", "k", "top/filelink", "top/dangling"}, "", ""},
};
INSTANTIATE_TEST_SUITE_P(Walks, TreeRows, testing::ValuesIn(kWalkRows), xatest::RowName);

// Settings stand anywhere among the operations; the result is the same.
TEST_F(Tree, SettingsBeforeBetweenAndAfterOperations) {
    const std::string expected = "top/a/y\n\tuser.k\tv\ntop/a/y/f\n\tuser.k\tv\n";
    const std::vector<std::vector<std::string>> lines = {
        {"-r", "--strict", "-s", "k", "v", "-l", "top/a/y"},
        {"-s", "k", "v", "--recursive", "-l", "--strict", "top/a/y"},
        {"-s", "k", "v", "-l", "-r", "--strict", "top/a/y"},
    };
    for (const auto &arguments : lines) {
        xatest::RunResult result = Run(arguments);
        EXPECT_EQ(result.out, expected) << arguments[0];
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

// A set over the whole tree writes every file and folder in it, and nothing through a link:
// not the link's target inside the tree twice, not the file outside it.
TEST_F(Tree, SetWritesNothingThroughLinks) {
    ASSERT_TRUE(xatest::SetXattr(dir_ / "top/b", "user.k", "before"));
    xatest::RunResult result = Run({"-r", "-s", "k", "new", "top"});
    EXPECT_EQ(result.out, "");
    // The FIFO cannot hold a user. attribute.
    EXPECT_EQ(result.err, "xattr: top/fifo: user.k: Operation not permitted\n");
    EXPECT_EQ(xatest::GetXattr(dir_ / "outside", "user.k"), "outside");
    for (const char *name :
         {"top", "top/B", "top/a", "top/a/y", "top/a/y/f", "top/a/z", "top/b", "top/sp ace"}) {
        EXPECT_EQ(xatest::GetXattr(dir_ / name, "user.k"), "new") << name;
    }
}

// Names with blanks, newlines and bytes that are not UTF-8 are walked and printed as they are.
TEST_F(Tree, OddNames) {
    const std::vector<std::string> names = {"odd/\n", "odd/a b", "odd/\xff\xfe"};
    for (const auto &name : names) {
        ASSERT_TRUE(xatest::SetXattr(dir_.file(name), "user.k", "v"));
    }
    xatest::RunResult result = Run({"-r", "-lp", "odd"});
    EXPECT_EQ(result.out, "odd:\nodd/\n:\nuser.k=v\nodd/a b:\nuser.k=v\nodd/\xff\xfe:\nuser.k=v\n");
    EXPECT_EQ(result.err, "");
}

struct StrictRow {
    const char *name;
    std::vector<std::string> arguments;
    int status;
};

void PrintTo(const StrictRow &row, std::ostream *os) {
    *os << row.name;
}

class StrictRows : public Tree, public testing::WithParamInterface<StrictRow> {};

// Each status of --strict, and 0 in every case without it. The usage text is printed as ever.
TEST_P(StrictRows, Status) {
    const StrictRow &row = GetParam();
    xatest::RunResult result = Run(row.arguments);
    EXPECT_EQ(result.status, row.status);
    if (row.status == 2) {
        EXPECT_NE(result.out.find(xatest::XAttrUsage()), std::string::npos) << result.out;
    }
    if (row.status == 1) {
        EXPECT_NE(result.err, "");
    }
}

const StrictRow kStrictRows[] = {
    {"AllDone", {"--strict", "-g", "k", "top/b"}, 0},
    {"MissingFile", {"--strict", "-l", "missing"}, 1},
    {"RefusedWrite", {"--strict", "-r", "-s", "k", "v", "top"}, 1},
    {"UnusableAlone", {"--strict"}, 2},
    {"HelpIsNoRequestBesideIt", {"--strict", "--help"}, 2},
    {"SettingsWithoutOperation", {"--strict", "-r", "top"}, 2},
    {"OperandMissing", {"--strict", "-g"}, 2},
    // The unusable line wins over a message written before it was known.
    {"UnusableAfterAMessage", {"--strict", "-sd", "k", "missing"}, 2},
    {"WithoutStrictMissingFile", {"-l", "missing"}, 0},
    {"WithoutStrictUnusable", {"-r", "top"}, 0},
};
INSTANTIATE_TEST_SUITE_P(Statuses, StrictRows, testing::ValuesIn(kStrictRows), xatest::RowName);

// Runs a shell command line with xattr as "$0"; the arguments follow.
xatest::RunResult RunInShell(const std::string &script, const std::vector<std::string> &arguments,
                             const std::string &cwd) {
    return xatest::Run(XATTR_BIN, arguments, cwd, 60, {"/bin/sh", "-c", script});
}

// A folder that its reader may not read is reported in one line; the walk goes on beside it.
TEST_F(Tree, UnreadableFolderReportedOnce) {
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs root and setpriv to run as an unprivileged user";
    }
    if (xatest::ProgramIsWrapped(XATTR_BIN)) {
        GTEST_SKIP() << "the program runs through a wrapper, which another user cannot run";
    }
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(system(("chmod -R a+rwX '" + dir_.path() + "'").c_str()), 0);
    ASSERT_EQ(chmod((dir_ / "top/a").c_str(), 0311), 0);
    xatest::RunResult result =
        xatest::Run(XATTR_BIN, {"-r", "-g", "k", "top"}, dir_.path(), 20,
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_EQ(result.out, "top\ntop/B\n\tuser.k\ttop/B\ntop/b\n\tuser.k\ttop/b\n" + kFifo + kSpace);
    EXPECT_EQ(result.err, "xattr: top/a: Permission denied\n");
    // Named on the command line, its set is made by its path, as for any file that cannot be
    // read; the kernel refuses it in one line (the folder is not that user's), and it is not
    // walked, which is reported too.
    ASSERT_EQ(chmod((dir_ / "top/a/z").c_str(), 0666), 0);
    xatest::RunResult argument =
        xatest::Run(XATTR_BIN, {"-r", "-s", "k", "v", "top/a"}, dir_.path(), 20,
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_EQ(argument.out, "");
    EXPECT_EQ(argument.err,
              "xattr: top/a: user.k: Permission denied\nxattr: top/a: Permission denied\n");
    EXPECT_EQ(xatest::GetXattr(dir_ / "top/a/z", "user.k"), "top/a/z");
}

// Why the program cannot be run here as the unprivileged user nobody, or "".
std::string WhyNobodyCannotRunIt() {
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
        return "needs root and setpriv to run as an unprivileged user";
    }
    if (xatest::ProgramIsWrapped(XATTR_BIN)) {
        return "the program runs through a wrapper, which another user cannot run";
    }
    return "";
}

// Makes the tree's top and everything below it nobody's, and the folder open to all.
bool GiveTheTopToNobody(const xatest::TempDir &dir) {
    return chmod(dir.path().c_str(), 0755) == 0 &&
           system(("chmod -R a+rwX '" + dir.path() + "' && chown -R 65534:65534 '" + (dir / "top") +
                   "'")
                      .c_str()) == 0;
}

// A directory argument of one's own that one may write but not read: the set on it is made, and
// the walk below it, which cannot be made, is reported, so that --strict does not say all was done.
TEST_F(Tree, UnreadableTopFolderOfOnesOwnReportedNotWalked) {
    const std::string unable = WhyNobodyCannotRunIt();
    if (!unable.empty()) {
        GTEST_SKIP() << unable;
    }
    ASSERT_TRUE(GiveTheTopToNobody(dir_));
    ASSERT_EQ(chmod((dir_ / "top/a").c_str(), 0300), 0);
    xatest::RunResult result =
        xatest::Run(XATTR_BIN, {"--strict", "-r", "-s", "k", "v", "top/a"}, dir_.path(), 20,
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    ASSERT_EQ(chmod((dir_ / "top/a").c_str(), 0755), 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "xattr: top/a: Permission denied\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(xatest::GetXattr(dir_ / "top/a", "user.k"), "v");
    EXPECT_EQ(xatest::GetXattr(dir_ / "top/a/z", "user.k"), "top/a/z");
}

// A folder below the top that one may write but not read gets the sets, as a directory argument
// does, in every way of reaching entries; its walk, which cannot be made, is reported once.
TEST_F(Tree, UnreadableFolderOfOnesOwnBelowTheTopGetsTheSets) {
    const std::string unable = WhyNobodyCannotRunIt();
    if (!unable.empty()) {
        GTEST_SKIP() << unable;
    }
    ASSERT_TRUE(GiveTheTopToNobody(dir_));
    for (const std::string &way : EntryWays()) {
        SCOPED_TRACE(way);
        ASSERT_EQ(chmod((dir_ / "top/a").c_str(), 0300), 0);
        xatest::RunResult result =
            xatest::Run(XATTR_BIN, {"-r", "-s", "k", way, "top"}, dir_.path(), 20,
                        {"/usr/bin/env", "XA_ENTRY_WAY=" + way, "/usr/bin/setpriv", "--reuid=65534",
                         "--regid=65534", "--clear-groups"});
        ASSERT_EQ(chmod((dir_ / "top/a").c_str(), 0755), 0);
        EXPECT_EQ(result.err, "xattr: top/a: Permission denied\n"
                              "xattr: top/fifo: user.k: Operation not permitted\n");
        EXPECT_EQ(xatest::GetXattr(dir_ / "top/a", "user.k"), way);
        EXPECT_EQ(xatest::GetXattr(dir_ / "top/b", "user.k"), way);
        EXPECT_EQ(xatest::GetXattr(dir_ / "top/a/z", "user.k"), "top/a/z");
    }
}

const char *const kBindLoop =
    "mount --make-rprivate / && mount --bind top/a top/a/y/loop || exit 77; exec \"$0\" \"$@\"";

// A bind mount of the top inside its own tree is a loop: reported and not entered again.
TEST_F(Tree, BindMountLoop) {
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) {
        GTEST_SKIP() << "needs root and unshare for a private mount namespace";
    }
    ASSERT_EQ(mkdir((dir_ / "top/a/y/loop").c_str(), 0755), 0);
    xatest::RunResult result = xatest::Run(XATTR_BIN, {"-r", "-g", "k", "top/a"}, dir_.path(), 20,
                                           {"/usr/bin/unshare", "-m", "/bin/sh", "-c", kBindLoop});
    if (result.status == 77) {
        GTEST_SKIP() << "no bind mount here: " << result.err;
    }
    EXPECT_EQ(result.out, "top/a\ntop/a/y\ntop/a/y/f\n\tuser.k\ttop/a/y/f\ntop/a/y/loop\n"
                          "top/a/z\n\tuser.k\ttop/a/z\n");
    EXPECT_EQ(result.err, "xattr: top/a/y/loop: directory loop\n");
}

// Under a low descriptor limit a wide folder is walked whole (each file's descriptor is closed
// before the next is opened), and a tree deeper than the limit allows is reported at the level
// that gets no descriptor, the rest walked beside it.
TEST_F(Tree, LowDescriptorLimit) {
    if (xatest::ProgramIsWrapped(XATTR_BIN)) {
        GTEST_SKIP() << "the program runs through a wrapper, which needs more descriptors";
    }
    for (int index = 0; index < 300; ++index) {
        dir_.file("wide/f" + std::to_string(1000 + index));
    }
    xatest::RunResult wide = RunInShell("ulimit -n 12 && exec \"$0\" \"$@\"",
                                        {"-r", "-s", "k", "v", "-g", "k", "wide"}, dir_.path());
    EXPECT_EQ(wide.err, "");
    EXPECT_EQ(xatest::GetXattr(dir_ / "wide/f1299", "user.k"), "v");
    EXPECT_NE(wide.out.find("wide/f1299\n\tuser.k\tv\n"), std::string::npos);

    std::string deep = "deep";
    for (int level = 0; level < 20; ++level) {
        deep += "/d";
    }
    dir_.file(deep + "/f");
    dir_.file("deep/side");
    xatest::RunResult result = RunInShell("ulimit -n 12 && exec \"$0\" \"$@\"",
                                          {"-r", "-s", "k", "v", "deep"}, dir_.path());
    EXPECT_NE(result.err.find(": Too many open files\n"), std::string::npos) << result.err;
    EXPECT_EQ(xatest::GetXattr(dir_ / "deep/side", "user.k"), "v");
    EXPECT_EQ(xatest::GetXattr(dir_ / "deep/d/d", "user.k"), "v");
    EXPECT_EQ(result.status, 0);
}

// Without a way to reach entries by their names, a walk touches nothing below its top: one
// line says why, and the top itself and the other files of the line are still acted on.
TEST_F(Tree, WithoutAWayNothingBelowTheTopIsTouched) {
    xatest::RunOptions options;
    options.cwd = dir_.path();
    options.environment = {{"XA_ENTRY_WAY", "none"}};
    xatest::RunResult result =
        xatest::Run(XATTR_BIN, {"-r", "-s", "k", "new", "top", "outside"}, options);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "xattr: top: cannot walk without /proc on this kernel\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(xatest::GetXattr(dir_ / "top", "user.k"), "new");
    EXPECT_EQ(xatest::GetXattr(dir_ / "outside", "user.k"), "new");
    EXPECT_EQ(xatest::GetXattr(dir_ / "top/b", "user.k"), "top/b");
    EXPECT_EQ(xatest::GetXattr(dir_ / "top/a/z", "user.k"), "top/a/z");
}

// A tree deeper than the soft limit of open files, with paths far past PATH_MAX, is walked
// whole: the limit is raised to the hard one, and no walked path is handed to a call.
TEST_F(Tree, DeeperThanTheSoftLimitAndLongerThanPathMax) {
    if (xatest::ProgramIsWrapped(XATTR_BIN)) {
        GTEST_SKIP() << "the program runs through a wrapper, which needs more descriptors";
    }
    const std::string name(200, 'n');
    int folder = open(dir_.folder("long").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < 100; ++level) {
        ASSERT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
        int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        ASSERT_GE(next, 0);
        folder = next;
    }
    int file = openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    close(file);
    xatest::RunResult result = RunInShell("ulimit -Sn 40 && exec \"$0\" \"$@\"",
                                          {"-r", "-s", "k", "v", "-g", "k", "long"}, dir_.path());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    char value[8] = {};
    EXPECT_EQ(fgetxattr(folder, "user.k", value, sizeof value), 1);
    const std::string last = "/" + name + "/f\n\tuser.k\tv\n";
    ASSERT_GE(result.out.size(), last.size());
    EXPECT_EQ(result.out.substr(result.out.size() - last.size()), last);
    EXPECT_GT(result.out.size(), size_t{100} * 201);
    close(folder);
}

// Folders swapped for links to a folder outside the tree while the walk runs: whatever the
// walk meets, nothing outside the tree is ever written.
TEST_F(Tree, FoldersSwappedForLinksDuringTheWalk) {
    const std::string outside = dir_.folder("victim");
    dir_.file("victim/file");
    for (int index = 0; index < 200; ++index) {
        dir_.file("swap/d" + std::to_string(index) + "/f");
    }
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string folder = dir_ / "swap/d100";
        const std::string aside = dir_ / "swap/aside";
        const std::string link = dir_ / "swap/link";
        // The swaps race the walk; any of them may fail, and only what the walk does counts.
        [[maybe_unused]] int made = symlink(outside.c_str(), link.c_str());
        while (!stop) {
            rename(folder.c_str(), aside.c_str());
            made = symlink(outside.c_str(), folder.c_str());
            unlink(folder.c_str());
            rename(aside.c_str(), folder.c_str());
        }
    });
    for (int round = 0; round < 20; ++round) {
        Run({"-r", "-s", "k", "v", "swap"});
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(xatest::GetXattr(outside, "user.k"), std::nullopt);
    EXPECT_EQ(xatest::GetXattr(dir_ / "victim/file", "user.k"), std::nullopt);
    EXPECT_EQ(xatest::GetXattr(dir_ / "swap/d0/f", "user.k"), "v");
}

} // namespace
