// The limits a shell can put on a run, end to end: a file-size limit on the file that standard
// output goes to, a descriptor limit lower than the number of files named, and a memory limit
// lower than what the snapshots of the files would take. Under none may the run end early or
// skip a file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/XACliCase.h"

namespace {

// Files named f0, f1, ... in dir, each holding attributes user.big, user.big1, ... (as many as
// asked, each value bytes of x); their names.
std::vector<std::string> MakeFiles(const xatest::TempDir &dir, int count, size_t value,
                                   int attributes = 1) {
    std::vector<std::string> names;
    const std::string bytes(value, 'x');
    for (int i = 0; i < count; ++i) {
        std::string name = "f" + std::to_string(i);
        dir.file(name);
        for (int a = 0; a < attributes; ++a) {
            std::string key = a == 0 ? "user.big" : "user.big" + std::to_string(a);
            EXPECT_TRUE(xatest::SetXattr(dir / name, key, bytes)) << name << " " << key;
        }
        names.push_back(name);
    }
    return names;
}

// Whether the program runs as itself: a sanitizer build or a wrapper script (valgrind's, see
// tests/faults/memcheck.sh) reserves far more address space than the program uses, so that a
// limit on it tells nothing there.
bool RunsAsItself(std::string *why) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    *why = "a sanitizer build";
    return false;
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    *why = "a sanitizer build";
    return false;
#endif
#endif
    std::ifstream program(XATTR_BIN, std::ios::binary);
    char magic[4] = {};
    program.read(magic, sizeof magic);
    if (magic[0] != '\x7f' || std::string(magic + 1, 3) != "ELF") {
        *why = "a program run through a wrapper";
        return false;
    }
    return true;
#endif
}

// How many of files in dir hold the attribute name with value.
int FilesHolding(const xatest::TempDir &dir, const std::vector<std::string> &files,
                 const std::string &name, const std::string &value) {
    int holding = 0;
    for (const auto &file : files) {
        holding += xatest::GetXattr(dir / file, name) == std::optional<std::string>(value) ? 1 : 0;
    }
    return holding;
}

std::string Contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Standard output to a file that may grow to 64 blocks only, while the listing of the files is
// many times that: the writes past the limit fail (the signal that a shell's default would end
// the run with is ignored), the failure is said once at the end, and every file is still set.
TEST(ResourceLimits, FileSizeLimitOnStandardOutput) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    // A shell cannot undo an ignored signal for the programs it starts; start from the default.
    std::signal(SIGXFSZ, SIG_DFL);
    std::vector<std::string> files = MakeFiles(dir, 300, 2048);
    std::vector<std::string> arguments = {"-s", "k", "v", "-l"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    xatest::RunResult result =
        xatest::Run(XATTR_BIN, arguments, dir.path(), 60,
                    {"/bin/sh", "-c", "ulimit -f 64; exec \"$0\" \"$@\" >out"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "xattr: standard output: File too large\n");
    // What was written is the start of the whole listing, as a run without the limit prints it.
    std::string out = Contents(dir / "out");
    arguments.erase(arguments.begin(), arguments.begin() + 3);
    std::string whole = xatest::Run(XATTR_BIN, arguments, dir.path(), 60).out;
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), whole.size());
    EXPECT_TRUE(whole.compare(0, out.size(), out) == 0);
    EXPECT_EQ(FilesHolding(dir, files, "user.k", "v"), static_cast<int>(files.size()));
}

// Far more files than descriptors: every descriptor opened for a file (the snapshot's, the
// run's, a value file's, a copy source's) must be closed before the next file is taken, or the
// opens past the limit fail.
TEST(ResourceLimits, MoreFilesThanDescriptors) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    const int limit = 32;
    std::vector<std::string> files = MakeFiles(dir, 4 * limit, 1);
    dir.file("value", "from file");
    dir.file("src");
    ASSERT_TRUE(xatest::SetXattr(dir / "src", "user.c", "copied"));
    std::vector<std::string> arguments = {"-s", "k",   "v",  "-sd", "d",   "value", "-c",
                                          "c",  "src", "-d", "big", "-gp", "k",     "-lp"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::string script = "ulimit -n " + std::to_string(limit) + "; exec \"$0\" \"$@\"";
    xatest::RunResult result =
        xatest::Run(XATTR_BIN, arguments, dir.path(), 60, {"/bin/sh", "-c", script});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::string expected;
    for (const auto &file : files) {
        expected.append(file).append(":\nuser.k=v\n");
        expected.append(file).append(":\nuser.c=copied\nuser.d=from file\nuser.k=v\n");
        EXPECT_EQ(xatest::UserXattrNames(dir / file).size(), 3u) << file;
    }
    EXPECT_EQ(xatest::SortAttributeLines(result.out, dir.path()),
              xatest::SortAttributeLines(expected, dir.path()));
}

// A virtual-memory limit far below what the snapshots of all the files would take (2,000 files
// of 4 x 60 KiB): the snapshots give way, and the set is made on every file without a word.
TEST(ResourceLimits, MemoryLimitBelowTheSnapshots) {
    std::string why;
    if (!RunsAsItself(&why)) {
        GTEST_SKIP() << "a virtual-memory limit cannot be tested under " << why;
    }
    // tmpfs holds values of 60 KiB; most other filesystems hold a block's worth.
    xatest::TempDir dir("/dev/shm");
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::vector<std::string> files = MakeFiles(dir, 2000, size_t{60} * 1024, 4);
    ASSERT_FALSE(HasFailure()) << "the folder takes no 4 x 60 KiB per file";
    std::vector<std::string> arguments = {"-s", "a", "b"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    xatest::RunResult result =
        xatest::Run(XATTR_BIN, arguments, dir.path(), 120,
                    {"/bin/sh", "-c", "ulimit -v 65000; exec \"$0\" \"$@\""});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.empty()) << result.err.substr(0, 300);
    EXPECT_EQ(FilesHolding(dir, files, "user.a", "b"), static_cast<int>(files.size()));
}

} // namespace
