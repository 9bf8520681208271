// Where Linux breaks what a small value file and a missing path are assumed to be, end to end:
// "--set-data" reads pipes, FIFOs and /proc files to their end (at most 4096 bytes), a missing
// absolute path never reaches a file planted under the current directory, and the command lines
// that ask about the program itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/XACliCase.h"

namespace {

struct MendRow {
    const char *name;
    std::string script; // run by /bin/sh around the program ("$0" "$@"); empty: run directly
    std::vector<std::string> arguments; // "$D" stands for the folder's path
    std::string out;                    // "$D" likewise
    std::string err;
    std::optional<std::string> after; // user.k of f afterwards; f starts with "old"
    const char *base = "/tmp";
};

void PrintTo(const MendRow &row, std::ostream *os) {
    *os << row.name;
}

const std::string kOld = "old";
const std::string kPlanted = "planted";
// An absolute path that names nothing; joined to the folder as typed, it names the planted file.
const std::string kMissing = "$D/absent/nothing";
const std::string kEcho = "$D/" + kMissing + "\n";

std::string Feed(const std::string &producer) {
    return producer + " | \"$0\" \"$@\"";
}

std::string TooLarge(const std::string &source) {
    return "xattr: " + source + ": user.k: larger than 4096 bytes\n";
}

const MendRow kValueFileRows[] = {
    // Standard input as a pipe: read to its end, however the writer splits it.
    {"PipeIsReadToItsEnd", Feed("printf v"), {"-sd", "k", "/dev/stdin", "f"}, "", "", "v"},
    {"PipeInPieces",
     Feed("{ printf a; sleep 0.1; printf b; }"),
     {"-sd", "k", "/dev/stdin", "f"},
     "",
     "",
     "ab"},
    {"EmptyPipeIsAnEmptyValue", Feed(":"), {"-sd", "k", "/dev/stdin", "f"}, "", "", ""},
    {"Pipe4096Bytes",
     Feed("head -c 4096 /dev/zero | tr '\\0' v"),
     {"-sd", "k", "/dev/stdin", "f"},
     "",
     "",
     std::string(4096, 'v'),
     "/dev/shm"},
    {"Pipe4097BytesKeepsTheOldValue",
     Feed("head -c 4097 /dev/zero | tr '\\0' v"),
     {"-sd", "k", "/dev/stdin", "f"},
     "",
     TooLarge("/dev/stdin"),
     kOld},
    {"StandardInputFromAFile",
     "printf w > w; exec \"$0\" \"$@\" < w",
     {"-sd", "k", "/dev/stdin", "f"},
     "",
     "",
     "w"},
    // A FIFO waits for a writer that comes late, and is read to its end.
    {"FifoWaitsForItsWriter",
     "(sleep 0.2; printf 'from fifo' > fifo) & exec \"$0\" \"$@\"",
     {"-sd", "k", "fifo", "f"},
     "",
     "",
     "from fifo"},
    {"FifoOver4096BytesKeepsTheOldValue",
     "(head -c 5000 /dev/zero > fifo) 2>/dev/null & exec \"$0\" \"$@\"",
     {"-sd", "k", "fifo", "f"},
     "",
     TooLarge("fifo"),
     kOld},
    // /proc files report a size of 0 whatever they hold.
    {"ProcFileIsReadToItsEnd", "", {"-sd", "k", "/proc/sys/kernel/ostype", "f"}, "", "", "Linux\n"},
    {"LargeProcFileKeepsTheOldValue",
     "",
     {"-sd", "k", "/proc/self/smaps", "f"},
     "",
     TooLarge("/proc/self/smaps"),
     kOld},
};

const MendRow kMissingAbsoluteRows[] = {
    {"Target",
     "",
     {"-s", "k", "new", "-l", kMissing},
     kEcho,
     "xattr: " + kMissing + ": No such file or directory\n",
     kOld},
    {"DeleteTarget",
     "",
     {"-d", "k", kMissing},
     kEcho,
     "xattr: " + kMissing + ": No such file or directory\n",
     kOld},
    {"SetDataSource",
     "",
     {"-sd", "k", kMissing, "f"},
     kEcho,
     "xattr: " + kMissing + ": user.k: No such file or directory\n",
     kOld},
    {"CopySource",
     "",
     {"-c", "k", kMissing, "f"},
     kEcho,
     "xattr: " + kMissing + ": user.k: No such file or directory\n",
     kOld},
};

const MendRow kAboutTheProgramRows[] = {
    {"Help", "", {"--help"}, xatest::XAttrHelp(), "", kOld},
    {"ShortHelp", "", {"-h"}, xatest::XAttrHelp(), "", kOld},
    {"Version", "", {"--version"}, "xattr " XA_VERSION "\n", "", kOld},
    // Anywhere else they are what their position makes them: here files.
    {"HelpWithAFile", "", {"--help", "f"}, "$D/--help\n" + xatest::XAttrUsage(), "", kOld},
    {"VersionAfterAnOption",
     "",
     {"-l", "--version"},
     "$D/--version\n",
     "xattr: $D/--version: No such file or directory\n",
     kOld},
};

// A folder holding f (user.k "old"), a FIFO, and a file planted where the folder joined with
// the missing absolute path leads (user.k "planted"), which no row may touch.
class Mends : public testing::TestWithParam<MendRow> {
  protected:
    void Run() {
        const MendRow &row = GetParam();
        xatest::TempDir dir(row.base);
        ASSERT_TRUE(dir.ok()) << row.base;
        XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
        std::string f = dir.file("f");
        ASSERT_TRUE(xatest::SetXattr(f, "user.k", kOld));
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        std::string planted = xatest::Expand("$D/" + kMissing, dir.path());
        std::filesystem::create_directories(std::filesystem::path(planted).parent_path());
        std::ofstream(planted).flush();
        ASSERT_TRUE(xatest::SetXattr(planted, "user.k", kPlanted));

        std::vector<std::string> arguments;
        for (const auto &argument : row.arguments) {
            arguments.push_back(xatest::Expand(argument, dir.path()));
        }
        std::vector<std::string> prefix;
        if (!row.script.empty()) {
            prefix = {"/bin/sh", "-c", row.script};
        }
        xatest::RunResult result = xatest::Run(XATTR_BIN, arguments, dir.path(), 20, prefix);
        EXPECT_EQ(result.out, xatest::Expand(row.out, dir.path()));
        EXPECT_EQ(result.err, xatest::Expand(row.err, dir.path()));
        EXPECT_EQ(result.status, 0);
        // Compared as booleans: a failure must not print kilobytes of value.
        EXPECT_TRUE(xatest::GetXattr(f, "user.k") == row.after)
            << xatest::GetXattr(f, "user.k").value_or("<none>").substr(0, 40);
        EXPECT_EQ(xatest::UserXattrNames(planted), std::vector<std::string>{"user.k"});
        EXPECT_EQ(xatest::GetXattr(planted, "user.k"), kPlanted);
    }
};

TEST_P(Mends, Run) {
    Run();
}

INSTANTIATE_TEST_SUITE_P(ValueFile, Mends, testing::ValuesIn(kValueFileRows), xatest::RowName);
INSTANTIATE_TEST_SUITE_P(MissingAbsolutePath, Mends, testing::ValuesIn(kMissingAbsoluteRows),
                         xatest::RowName);
INSTANTIATE_TEST_SUITE_P(AboutTheProgram, Mends, testing::ValuesIn(kAboutTheProgramRows),
                         xatest::RowName);

} // namespace
