// Restores below a folder (--root) and restores of any depth, on real files with real
// attributes: which dump paths reach which files, which are refused as leading out, in both forms
// of the resolution (the kernel's below-a-folder open, and the older kernels' form that the
// platform lets a test force), a tree deeper than PATH_MAX, and folders swapped for links while
// a restore runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <limits.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/XACliCase.h"
#include "platform/XAPlatformBeneath.h"
#include "support/XAObjectTestSupport.h"

namespace {

// The two forms a restore below a folder takes.
enum class Form { KernelBeneath, NameByName };

const char *FormName(Form form) {
    return form == Form::KernelBeneath ? "KernelBeneath" : "NameByName";
}

// Makes the restore of this process take the older kernels' form while it lives.
class FormInForce {
  public:
    explicit FormInForce(Form form) { XAPlatformPretendNoOpenBeneath(form == Form::NameByName); }
    ~FormInForce() { XAPlatformPretendNoOpenBeneath(false); }
    FormInForce(const FormInForce &) = delete;
    FormInForce &operator=(const FormInForce &) = delete;
};

struct InProcessRun {
    std::string out;
    std::string err;
};

// Runs xattr's job in this process with arguments, in the form given.
InProcessRun RunInProcess(Form form, const std::vector<std::string> &arguments) {
    xatest::RegisterClassesOnce();
    FormInForce inForce(form);
    std::vector<const char *> argv = {"xattr"};
    for (const std::string &argument : arguments) {
        argv.push_back(argument.c_str());
    }
    xatest::OutputCapture capture;
    XAJobRef job = XAJobCreateWithArguments(kCFAllocatorDefault, xatest::JobSetup(capture.output()),
                                            static_cast<int>(argv.size()), argv.data());
    EXPECT_NE(job, nullptr);
    if (job != nullptr) {
        XAJobRun(job);
        CFRelease(job);
    }
    return {capture.results(), capture.messages()};
}

// The folder of each row: the root with files, folders and links of every kind, and beside it
// a canary file and folder that no restore below the root may touch.
void MakeRootAndCanaries(const xatest::TempDir &dir) {
    dir.file("canary");
    dir.file("outside/victim");
    dir.file("root/file");
    dir.file("root/sub/inner");
    dir.link("root/inside", "sub/inner");
    dir.link("root/sub/up", "../file");
    dir.link("root/subl", "sub");
    dir.link("root/out", "../canary");
    dir.link("root/abs", dir / "canary");
    dir.link("root/outdir", "../outside");
    dir.link("root/hop", "../root/file");
    dir.link("root/loop", "loop2");
    dir.link("root/loop2", "loop");
}

struct RootRow {
    const char *name;
    const char *path;          // of the dump's one block, which sets user.t
    bool noDereference;        // -nd on the line
    const char *reached;       // the file below the folder that gets user.t, or NULL
    const char *byNameReached; // the same in the older kernels' form
    const char *message;       // "" or the message of the dump's line 2 ("$P": the path)
    const char *byNameMessage; // the same in the older kernels' form
};

void PrintTo(const RootRow &row, std::ostream *os) {
    *os << row.name;
}

const char kOutside[] = "outside";
const char kNoLinkAttribute[] = "user.t: Operation not permitted";

const RootRow kRootRows[] = {
    // Allowed in both forms.
    {"File", "file", false, "root/file", "root/file", "", ""},
    {"AbsolutePathInTheDump", "/sub/inner", false, "root/sub/inner", "root/sub/inner", "", ""},
    {"TheRootItself", "/", false, "root", "root", "", ""},
    {"DotNames", "./sub/./inner", false, "root/sub/inner", "root/sub/inner", "", ""},
    // Allowed by the kernel's form, refused by the older kernels' stricter one.
    {"DotDotThatStaysInside", "sub/../file", false, "root/file", nullptr, "", kOutside},
    {"FinalLinkThatStaysInside", "inside", false, "root/sub/inner", nullptr, "", kOutside},
    {"FinalLinkUpThatStaysInside", "sub/up", false, "root/file", nullptr, "", kOutside},
    {"MiddleLinkThatStaysInside", "subl/inner", false, "root/sub/inner", nullptr, "", kOutside},
    // Refused in both forms.
    {"DotDotAboveTheRoot", "../canary", false, nullptr, nullptr, kOutside, kOutside},
    {"DotDotAboveTheRootAndBack", "../root/file", false, nullptr, nullptr, kOutside, kOutside},
    {"AbsoluteLink", "abs", false, nullptr, nullptr, kOutside, kOutside},
    {"LinkThatLeadsOut", "out", false, nullptr, nullptr, kOutside, kOutside},
    {"LinkOutAndBack", "hop", false, nullptr, nullptr, kOutside, kOutside},
    {"MiddleLinkThatLeadsOut", "outdir/victim", false, nullptr, nullptr, kOutside, kOutside},
    // Under -nd a final link is acted on itself, which holds no user. attributes.
    {"LinkActedOnUnderNoDereference", "out", true, nullptr, nullptr, kNoLinkAttribute,
     kNoLinkAttribute},
    {"AbsoluteLinkActedOn", "abs", true, nullptr, nullptr, kNoLinkAttribute, kNoLinkAttribute},
    {"InsideLinkActedOn", "inside", true, nullptr, nullptr, kNoLinkAttribute, kNoLinkAttribute},
    // A loop of links leads nowhere, and is told apart from a link that leads out.
    {"LoopOfLinks", "loop/file", false, nullptr, nullptr,
     "user.t: Too many levels of symbolic links", kOutside},
    // What is not there is reported as the restore always reports it.
    {"Missing", "sub/none", false, nullptr, nullptr, "user.t: No such file or directory",
     "user.t: No such file or directory"},
    {"MissingFolder", "none/file", false, nullptr, nullptr, "user.t: No such file or directory",
     "user.t: No such file or directory"},
};

// Every file and folder of the row's folder that holds user.t, by its path below the folder.
std::vector<std::string> FilesWithTheAttribute(const xatest::TempDir &dir) {
    std::vector<std::string> found;
    for (const char *path : {"canary", "outside", "outside/victim", "root", "root/file", "root/sub",
                             "root/sub/inner"}) {
        if (xatest::GetXattr(dir / path, "user.t").has_value()) {
            found.emplace_back(path);
        }
    }
    return found;
}

class RestoreBelowRoot : public testing::TestWithParam<std::tuple<RootRow, Form>> {};

TEST_P(RestoreBelowRoot, ReachesOnlyWhatStaysInside) {
    const auto &[row, form] = GetParam();
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    MakeRootAndCanaries(dir);
    const std::string dump =
        dir.file("dump", std::string("# file: ") + row.path + "\nuser.t=\"v\"\n");
    std::vector<std::string> arguments = {"--restore", dump, "--root", dir / "root"};
    if (row.noDereference) {
        arguments.insert(arguments.begin(), "-nd");
    }
    InProcessRun run = RunInProcess(form, arguments);
    const bool byName = form == Form::NameByName;
    const std::string message = byName ? row.byNameMessage : row.message;
    std::string expected;
    if (message == kOutside) {
        expected = "xattr: " + dump + ":1: " + row.path + ": outside " + (dir / "root") + "\n";
    } else if (!message.empty()) {
        expected = "xattr: " + dump + ":2: " + row.path + ": " + message + "\n";
    }
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");
    const char *reached = byName ? row.byNameReached : row.reached;
    EXPECT_EQ(FilesWithTheAttribute(dir),
              reached == nullptr ? std::vector<std::string>{} : std::vector<std::string>{reached});
}

INSTANTIATE_TEST_SUITE_P(Paths, RestoreBelowRoot,
                         testing::Combine(testing::ValuesIn(kRootRows),
                                          testing::Values(Form::KernelBeneath, Form::NameByName)),
                         [](const testing::TestParamInfo<std::tuple<RootRow, Form>> &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    FormName(std::get<1>(info.param));
                         });

// Runs body(form, dir) in each form, each time on a fresh folder of MakeRootAndCanaries.
template <typename Body> void InEachFormOnAFreshRoot(Body body) {
    for (Form form : {Form::KernelBeneath, Form::NameByName}) {
        SCOPED_TRACE(FormName(form));
        xatest::TempDir dir;
        ASSERT_TRUE(dir.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
        MakeRootAndCanaries(dir);
        body(form, dir);
    }
}

// Many blocks in a few folders: the folders kept open between blocks must not carry a path into
// the wrong folder, and a refused block must not stop the next.
TEST(RestoreBelowRoot, BlocksThatShareFoldersAndBlocksThatLeave) {
    InEachFormOnAFreshRoot([](Form form, const xatest::TempDir &dir) {
        dir.file("root/sub/deeper/f");
        const std::string dump = dir.file(
            "dump", "# file: sub/deeper/f\nuser.a=\"1\"\n\n# file: sub/inner\nuser.a=\"2\"\n"
                    "\n# file: outdir/victim\nuser.a=\"3\"\nuser.b=\"3\"\n\n"
                    "# file: sub/deeper\nuser.a=\"4\"\n\n# file: /file\nuser.a=\"5\"\n");
        InProcessRun run = RunInProcess(form, {"--restore", dump, "--root", dir / "root"});
        EXPECT_EQ(run.err,
                  "xattr: " + dump + ":7: outdir/victim: outside " + (dir / "root") + "\n");
        EXPECT_EQ(xatest::GetXattr(dir / "root/sub/deeper/f", "user.a"), "1");
        EXPECT_EQ(xatest::GetXattr(dir / "root/sub/inner", "user.a"), "2");
        EXPECT_EQ(xatest::GetXattr(dir / "root/sub/deeper", "user.a"), "4");
        EXPECT_EQ(xatest::GetXattr(dir / "root/file", "user.a"), "5");
        EXPECT_EQ(xatest::GetXattr(dir / "outside/victim", "user.a"), std::nullopt);
    });
}

// A name that a link can hold (only root may set trusted. ones) is never given to a final link
// in place of the file it leads to, and a link that leads out is refused for it as for any.
TEST(RestoreBelowRoot, NamesThatLinksCanHoldFollowTheLinkToo) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can set trusted. attributes, the ones a link can hold";
    }
    InEachFormOnAFreshRoot([](Form form, const xatest::TempDir &dir) {
        const std::string dump = dir.file("dump", "# file: inside\ntrusted.t=\"v\"\n\n"
                                                  "# file: out\ntrusted.t=\"v\"\n");
        InProcessRun run = RunInProcess(form, {"--restore", dump, "--root", dir / "root"});
        const std::string outside = ": outside " + (dir / "root") + "\n";
        char value[8];
        EXPECT_EQ(lgetxattr((dir / "root/inside").c_str(), "trusted.t", value, sizeof value), -1);
        EXPECT_EQ(getxattr((dir / "canary").c_str(), "trusted.t", value, sizeof value), -1);
        if (form == Form::KernelBeneath) {
            EXPECT_EQ(run.err, "xattr: " + dump + ":4: out" + outside);
            EXPECT_EQ(getxattr((dir / "root/sub/inner").c_str(), "trusted.t", value, sizeof value),
                      1);
        } else {
            EXPECT_EQ(run.err, "xattr: " + dump + ":1: inside" + outside + "xattr: " + dump +
                                   ":4: out" + outside);
        }
    });
}

// A chain of folders "top/d/d/..." depth deep below dir, with a file f at the bottom, made and
// read a folder at a time since its paths are longer than any path call takes.
class DeepChain {
  public:
    DeepChain(const std::string &dir, int depth) : dir_(dir), depth_(depth) {
        int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level <= depth && folder >= 0; ++level) {
            const char *name = level == 0 ? "top" : "d";
            mkdirat(folder, name, 0755);
            int next = openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(folder);
            folder = next;
        }
        if (folder >= 0) {
            close(openat(folder, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
            close(folder);
        }
    }
    // Removes the chain a level at a time: each top's one folder is moved up beside it.
    ~DeepChain() {
        int dir = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const char *names[] = {"top", "top2"};
        for (int level = 0; level <= depth_; ++level) {
            const char *top = names[level % 2];
            int folder = openat(dir, top, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            renameat(folder, "d", dir, names[(level + 1) % 2]);
            unlinkat(folder, "f", 0);
            close(folder);
            unlinkat(dir, top, AT_REMOVEDIR);
        }
        close(dir);
    }
    DeepChain(const DeepChain &) = delete;
    DeepChain &operator=(const DeepChain &) = delete;

    // The path of the folder at level (0: top), or of the bottom file when level is past it.
    std::string path(int level) const {
        std::string path = "top";
        for (int at = 1; at <= level && at <= depth_; ++at) {
            path += "/d";
        }
        return level > depth_ ? path + "/f" : path;
    }
    // A dump that sets name to each level's number on every folder of the chain and its file.
    std::string dump(const std::string &prefix, const std::string &name) const {
        std::string text;
        for (int level = 0; level <= depth_ + 1; ++level) {
            text.append("# file: ").append(prefix).append(path(level)).append("\n");
            text.append(name).append("=\"").append(std::to_string(level)).append("\"\n\n");
        }
        return text;
    }
    // The levels whose folder (or, past the bottom, file) lacks name's value for its level.
    std::vector<int> levelsWithout(const std::string &name) const {
        std::vector<int> missing;
        int folder = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level <= depth_ + 1; ++level) {
            const char *entry = level == 0 ? "top" : (level > depth_ ? "f" : "d");
            int next = openat(folder, entry, O_RDONLY | O_CLOEXEC);
            close(folder);
            folder = next;
            char value[16] = {};
            ssize_t got = fgetxattr(folder, name.c_str(), value, sizeof value - 1);
            if (got < 0 || std::to_string(level) != value) {
                missing.push_back(level);
            }
        }
        close(folder);
        return missing;
    }

  private:
    std::string dir_;
    int depth_;
};

// 2,100 folders of "/d": every path past the 1,050th is longer than PATH_MAX.
constexpr int kDeepLevels = 2100;

TEST(RestoreOfAnyDepth, EveryFolderOfAChainLongerThanPathMax) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    DeepChain chain(dir.path(), kDeepLevels);
    ASSERT_GT(chain.path(kDeepLevels).size(), size_t{PATH_MAX});
    // As written, from the current folder and from "/", and below the folder in both forms.
    xatest::RunOptions options;
    options.cwd = dir.path();
    options.input = chain.dump("", "user.relative");
    xatest::RunResult relative = xatest::Run(XATTR_BIN, {"--restore", "-"}, options);
    EXPECT_EQ(relative.err, "");
    options.input = chain.dump(dir.path() + "/", "user.absolute");
    xatest::RunResult absolute = xatest::Run(XATTR_BIN, {"--restore", "-"}, options);
    EXPECT_EQ(absolute.err, "");
    options.input = chain.dump("/", "user.below");
    xatest::RunResult below = xatest::Run(XATTR_BIN, {"--restore", "-", "--root", "."}, options);
    EXPECT_EQ(below.err, "");
    const std::string dump = dir.file("dump", chain.dump("", "user.byname"));
    InProcessRun byName = RunInProcess(Form::NameByName, {"--restore", dump, "--root", dir.path()});
    EXPECT_EQ(byName.err, "");
    for (const char *name : {"user.relative", "user.absolute", "user.below", "user.byname"}) {
        EXPECT_EQ(chain.levelsWithout(name), std::vector<int>{}) << name;
    }
}

// The folder "a" below the root swapped, again and again, for a link to a canary folder beside
// the root (absolute or relative), while a restore below the root sets an attribute on every
// file of "a", in blocks that alternate with another folder's so that each path is resolved
// anew: no file of the canary ever gets it.
class Swapper {
  public:
    explicit Swapper(const xatest::TempDir &dir)
        : folder_(dir / "root/a"), moved_(dir / "root/a.real"), canary_(dir / "canary"),
          thread_([this] { swap(); }) {}
    ~Swapper() {
        stop_ = true;
        thread_.join();
    }
    Swapper(const Swapper &) = delete;
    Swapper &operator=(const Swapper &) = delete;

  private:
    void swap() {
        for (unsigned round = 0; !stop_; ++round) {
            if (rename(folder_.c_str(), moved_.c_str()) != 0) {
                continue;
            }
            if (symlink(round % 2 == 0 ? canary_.c_str() : "../canary", folder_.c_str()) == 0) {
                unlink(folder_.c_str());
            }
            rename(moved_.c_str(), folder_.c_str());
        }
    }

    std::string folder_;
    std::string moved_;
    std::string canary_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr int kRaceFiles = 100;
constexpr int kRaceRepeats = 10;

// The canary's files that hold user.t.
std::vector<std::string> TouchedCanaries(const xatest::TempDir &dir) {
    std::vector<std::string> touched;
    for (int file = 0; file < kRaceFiles; ++file) {
        const std::string path = dir / ("canary/f" + std::to_string(file));
        if (xatest::GetXattr(path, "user.t").has_value()) {
            touched.push_back(path);
        }
    }
    return touched;
}

TEST(RestoreBelowRoot, FolderSwappedForALinkWhileItRuns) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::string text;
    for (int file = 0; file < kRaceFiles; ++file) {
        const std::string name = "f" + std::to_string(file);
        dir.file("canary/" + name);
        dir.file("root/a/" + name);
        dir.file("root/b/" + name);
        for (const char *folder : {"/a/", "/b/"}) {
            text += std::string("# file: ") + folder + name + "\nuser.t=\"v\"\n\n";
        }
    }
    std::string repeated;
    for (int repeat = 0; repeat < kRaceRepeats; ++repeat) {
        repeated += text;
    }
    const std::string dump = dir.file("dump", repeated);
    for (Form form : {Form::KernelBeneath, Form::NameByName}) {
        SCOPED_TRACE(FormName(form));
        Swapper swapper(dir);
        if (form == Form::KernelBeneath) {
            xatest::Run(XATTR_BIN, {"--restore", dump, "--root", dir / "root"}, dir.path());
        } else {
            RunInProcess(form, {"--restore", dump, "--root", dir / "root"});
        }
    }
    EXPECT_EQ(TouchedCanaries(dir), std::vector<std::string>{});
    // The same restore without --root, as setfattr's, trusts the link and writes through it.
    EXPECT_EQ(xatest::GetXattr(dir / "root/b/f0", "user.t"), "v");
}

// Below "/", the links of /proc (which lead wherever the process stands) are refused as leading
// out, once a block, in the middle of a path and as its final entry, in both forms.
TEST(RestoreBelowRoot, LinksOfProcAreOutside) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    if (access("/proc/self/root", F_OK) != 0) {
        GTEST_SKIP() << "needs a mounted /proc";
    }
    dir.file("f");
    const std::string middle = "proc/self/root" + dir.path() + "/f";
    const std::string dump = dir.file("dump", "# file: " + middle +
                                                  "\nuser.t=\"v\"\nuser.u=\"v\"\n\n"
                                                  "# file: proc/self/cwd\nuser.t=\"v\"\n");
    const std::string expected = "xattr: " + dump + ":1: " + middle +
                                 ": outside /\nxattr: " + dump + ":5: proc/self/cwd: outside /\n";
    xatest::RunResult kernel =
        xatest::Run(XATTR_BIN, {"--restore", dump, "--root", "/"}, dir.path());
    EXPECT_EQ(kernel.err, expected);
    InProcessRun byName = RunInProcess(Form::NameByName, {"--restore", dump, "--root", "/"});
    EXPECT_EQ(byName.err, expected);
    EXPECT_EQ(xatest::GetXattr(dir / "f", "user.t"), std::nullopt);
    EXPECT_EQ(xatest::GetXattr(dir.path(), "user.t"), std::nullopt);
}

// The built program: a folder that cannot be the root stops the restore with one line, and
// --root without --restore makes the line unusable.
struct ProgramRow {
    const char *name;
    std::vector<std::string> arguments; // "$D": the folder; the dump "$D/dump" sets user.t on f
    std::string err;
    int status;
    bool restored; // whether $D/f got user.t
};

void PrintTo(const ProgramRow &row, std::ostream *os) {
    *os << row.name;
}

const ProgramRow kProgramRows[] = {
    {"RootIsTheFolder", {"--restore", "$D/dump", "--root", "$D"}, "", 0, true},
    {"RootBeforeRestore", {"--root", "$D", "--restore", "$D/dump"}, "", 0, true},
    {"MissingRoot",
     {"--restore", "$D/dump", "--root", "$D/none"},
     "xattr: $D/none: No such file or directory\n",
     0,
     false},
    {"RootIsAFile",
     {"--restore", "$D/dump", "--root", "$D/f"},
     "xattr: $D/f: Not a directory\n",
     0,
     false},
    {"MissingRootUnderStrict",
     {"--strict", "--restore", "$D/dump", "--root", "$D/none"},
     "xattr: $D/none: No such file or directory\n",
     1,
     false},
    {"RootWithoutItsFolderIsUnusable",
     {"--strict", "--restore", "$D/dump", "--root"},
     "",
     2,
     false},
    {"RootWithoutRestoreIsUnusable", {"--strict", "--root", "$D"}, "", 2, false},
    {"RootWithAnOperationIsUnusable",
     {"--strict", "--root", "$D", "-s", "t", "v", "$D/f"},
     "",
     2,
     false},
};

class RootOnTheCommandLine : public testing::TestWithParam<ProgramRow> {};

TEST_P(RootOnTheCommandLine, Run) {
    const ProgramRow &row = GetParam();
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    dir.file("f");
    dir.file("dump", "# file: /f\nuser.t=\"v\"\n");
    std::vector<std::string> arguments;
    for (const std::string &argument : row.arguments) {
        arguments.push_back(xatest::Expand(argument, dir.path()));
    }
    xatest::RunResult result = xatest::Run(XATTR_BIN, arguments, dir.path());
    EXPECT_EQ(result.err, xatest::Expand(row.err, dir.path()));
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out.empty(), row.status != 2)
        << "the usage text, and only for an unusable line";
    EXPECT_EQ(xatest::GetXattr(dir / "f", "user.t").has_value(), row.restored);
}

INSTANTIATE_TEST_SUITE_P(Lines, RootOnTheCommandLine, testing::ValuesIn(kProgramRows),
                         xatest::RowName);

} // namespace
