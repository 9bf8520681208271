// The command line as a whole: which arguments are options and which are files, the usage text,
// the file rule and the order in which operations run on files.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "cli/XACliCase.h"

using xatest::CliCase;

namespace {

const std::string kUsage = xatest::XAttrUsage();

const CliCase kCommandLineCases[] = {
    // Unusable command lines print the usage text, exit status 0.
    {"NoArguments", {}, {}, {}, kUsage, ""},
    {"ListWithoutFile", {}, {}, {"-l"}, kUsage, ""},
    {"FileWithoutOption", {"f"}, {}, {"f"}, kUsage, ""},
    {"MissingFileWithoutOption", {}, {}, {"gone"}, "$D/gone\n" + kUsage, ""},
    {"GetWithoutKey", {"f"}, {}, {"-g"}, kUsage, ""},
    {"ListThenGetWithoutKey", {"f"}, {}, {"-l", "-g"}, kUsage, ""},
    {"DeleteWithoutKey", {}, {}, {"-d"}, kUsage, ""},
    {"SetWithoutValue", {"f"}, {}, {"-s", "k"}, kUsage, ""},
    {"FileThenOptionIsTwoFiles", {"f"}, {}, {"f", "-l"}, "$D/-l\n" + kUsage, ""},
    {"OptionTextMustMatchWhole", {"f"}, {}, {"--lis", "f"}, "$D/--lis\n" + kUsage, ""},
    {"OptionCaseCounts", {"f"}, {}, {"-L", "f"}, "$D/-L\n" + kUsage, ""},

    // The file rule.
    {"MissingRelativeFileIsEchoedAndReported",
     {},
     {},
     {"-l", "gone"},
     "$D/gone\n",
     "xattr: $D/gone: No such file or directory\n"},
    // The echo joins it to the current directory as typed; the entry keeps it as typed.
    {"MissingAbsolutePathEchoedJoinedKeptAsTyped",
     {},
     {},
     {"-l", "/nonexistent-xattr-test/x"},
     "$D//nonexistent-xattr-test/x\n",
     "xattr: /nonexistent-xattr-test/x: No such file or directory\n"},
    {"EmptyArgumentIsInvalid", {}, {}, {"-l", ""}, "", "invalid file: \n"},
    {"EveryFileUnusableRunsNothing",
     {"f"},
     {},
     {"-l", "", "f/x"},
     "",
     "invalid file: \ninvalid file: f/x\n"},
    {"InvalidFileAmongGoodOnes", {"f"}, {}, {"-l", "", "f"}, "f\n", "invalid file: \n"},
    {"NotADirectoryIsInvalid", {"f"}, {}, {"-l", "f/x"}, "", "invalid file: f/x\n"},
    // A name is bytes: one that is not UTF-8 (Latin-1 here) is a file like any other, and
    // echoed and reported with its bytes when it names nothing.
    {"NonUTF8NameIsAFile",
     {"caf\xe9"},
     {{"caf\xe9", "user.k", "v"}},
     {"-g", "k", "caf\xe9"},
     "caf\xe9\n\tuser.k\tv\n",
     ""},
    {"MissingNonUTF8NameIsEchoedAndReported",
     {},
     {},
     {"-l", "n\xff"},
     "$D/n\xff\n",
     "xattr: $D/n\xff: No such file or directory\n"},
    {"ArgumentsAfterFirstFileAreFiles",
     {"f"},
     {{"f", "user.k", "v"}},
     {"-l", "f", "-g", "user.k"},
     "$D/-g\n$D/user.k\nf\n\tuser.k\tv\n",
     "xattr: $D/-g: No such file or directory\nxattr: $D/user.k: No such file or directory\n"},

    // With a dump or get-value on the line, standard output holds only their format: a path
    // that names nothing has its message on standard error alone, whichever option names it
    // and wherever the dump or get-value stands among the options.
    {"DumpLeavesAMissingFileToItsMessage",
     {"f"},
     {{"f", "user.k", "v"}},
     {"--strict", "--dump", "gone", "f"},
     "# file: f\nuser.k=\"v\"\n\n",
     "xattr: $D/gone: No such file or directory\n",
     1},
    {"GetValueLeavesAMissingFileToItsMessage",
     {"f"},
     {{"f", "user.k", "v"}},
     {"-gv", "k", "f", "gone"},
     "v",
     "xattr: $D/gone: No such file or directory\n"},
    {"MissingValueFileBeforeAGetValue",
     {"f"},
     {{"f", "user.k", "v"}},
     {"--strict", "-sd", "n", "missing", "-gv", "k", "f"},
     "v",
     "xattr: $D/missing: user.n: No such file or directory\n",
     1},
    {"MissingCopySourceBeforeADump",
     {"f"},
     {{"f", "user.k", "v"}},
     {"-c", "n", "missing", "--dump", "f"},
     "# file: f\nuser.k=\"v\"\n\n",
     "xattr: $D/missing: user.n: No such file or directory\n"},
    {"MissingCopyAllSourceBeforeADump",
     {"f"},
     {{"f", "user.k", "v"}},
     {"-ca", "missing", "--dump", "f"},
     "# file: f\nuser.k=\"v\"\n\n",
     "xattr: $D/missing: No such file or directory\n"},
    // Without them the echo stays, next to the message.
    {"MissingCopyAllSourceEchoedBeforeAList",
     {"f"},
     {},
     {"-ca", "missing", "-l", "f"},
     "$D/missing\nf\n",
     "xattr: $D/missing: No such file or directory\n"},

    // Order of operations over files.
    {"ListRunsLastOnEachFile",
     {"f"},
     {{"f", "user.a", "1"}},
     {"-l", "-g", "a", "f"},
     "f\n\tuser.a\t1\nf\n\tuser.a\t1\n",
     ""},
    {"FilesInCommandLineOrder",
     {"f", "g"},
     {{"f", "user.a", "1"}, {"g", "user.a", "2"}},
     {"-g", "a", "-gp", "a", "f", "g"},
     "f\n\tuser.a\t1\nf:\nuser.a=1\ng\n\tuser.a\t2\ng:\nuser.a=2\n",
     ""},
    {"SameFileTwice",
     {"f"},
     {{"f", "user.a", "1"}},
     {"-g", "a", "f", "f"},
     "f\n\tuser.a\t1\nf\n\tuser.a\t1\n",
     ""},
    {"LastListOptionCountsParseable",
     {"f"},
     {{"f", "user.a", "1"}},
     {"-l", "-lp", "f"},
     "f:\nuser.a=1\n",
     ""},
    {"LastListOptionCountsHuman",
     {"f"},
     {{"f", "user.a", "1"}},
     {"-lsp", "-ls", "f"},
     "f\n\tuser.a\t1\n",
     ""},
};

class CommandLine : public testing::TestWithParam<CliCase> {};

TEST_P(CommandLine, Run) {
    xatest::RunCliCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Xattr, CommandLine, testing::ValuesIn(kCommandLineCases), xatest::RowName);

// Output that cannot be written is reported; the exit status stays 0.
TEST(Output, UnwritableStandardOutputIsReported) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("f");
    xatest::RunResult result = xatest::Run(XATTR_BIN, {"-l", "f"}, dir.path(), 20,
                                           {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "xattr: standard output: No space left on device\n");
    EXPECT_EQ(result.status, 0);
}

// A reader that is gone does not stop a run that writes: every file still gets its operations,
// the lost output is the reader's choice and not reported, and the status stays 0.
TEST(Output, ClosedPipeDoesNotStopTheRun) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::string first = dir.file("f");
    std::string second = dir.file("g");
    xatest::RunOptions options;
    options.cwd = dir.path();
    options.outputReaderGone = true;
    xatest::RunResult result =
        xatest::Run(XATTR_BIN, {"-s", "k", "v", "-l", first, second}, options);
    EXPECT_EQ(result.status, 0) << "above 128: ended by that signal number + 128";
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(xatest::GetXattr(first, "user.k"), "v");
    EXPECT_EQ(xatest::GetXattr(second, "user.k"), "v");
}

// A reader that goes away while much is still to come, over files named one by one or walked.
struct ReaderGoneRow {
    const char *name;
    std::vector<std::string> arguments; // then top, or each of its files
    bool walk;
    bool writes; // the command sets user.n on each file as well
};

void PrintTo(const ReaderGoneRow &row, std::ostream *os) {
    *os << row.name;
}

class ReaderGone : public testing::TestWithParam<ReaderGoneRow> {};

// top holds 100 files with values far beyond what the output buffer and a pipe hold, then 20
// whose value is missing, each of which a run that went on would report. A command that only
// reads ends quietly at the first write its reader missed, with the status of what it did: 0
// under --strict, nothing said. One that writes goes on: every file set, every lack reported.
TEST_P(ReaderGone, ReadingEndsWritingGoesOn) {
    const ReaderGoneRow &row = GetParam();
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::vector<std::string> arguments = row.arguments;
    std::vector<std::string> files;
    ASSERT_TRUE(xatest::SetXattr(dir.folder("top"), "user.k", "top"));
    for (int index = 0; index < 120; ++index) {
        char name[16];
        std::snprintf(name, sizeof name, "top/%c%03d", index < 100 ? 'a' : 'b', index);
        std::string path = dir.file(name);
        files.push_back(path);
        if (index < 100) {
            ASSERT_TRUE(xatest::SetXattr(path, "user.k", std::string(2048, 'x')));
        }
    }
    if (row.walk) {
        arguments.push_back("top");
    } else {
        arguments.insert(arguments.end(), files.begin(), files.end());
    }
    xatest::RunOptions options;
    options.cwd = dir.path();
    options.outputReaderGone = true;
    xatest::RunResult result = xatest::Run(XATTR_BIN, arguments, options);
    if (!row.writes) {
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0) << "above 128: ended by that signal number + 128";
        return;
    }
    EXPECT_EQ(result.status, 1);
    for (size_t index = 0; index < files.size(); ++index) {
        EXPECT_EQ(xatest::GetXattr(files[index], "user.n"), "v") << files[index];
        if (index >= 100) {
            EXPECT_NE(result.err.find(files[index].substr(dir.path().size() + 1)),
                      std::string::npos)
                << files[index];
        }
    }
}

const ReaderGoneRow kReaderGoneRows[] = {
    {"ReadingFilesEnds", {"--strict", "-gv", "k"}, false, false},
    {"ReadingWalkEnds", {"--strict", "-r", "-gv", "k"}, true, false},
    {"ListAndDumpOfAWalkEnd", {"--strict", "-r", "-l", "-ln", "--dump", "-gv", "k"}, true, false},
    {"WritingFilesGoOn", {"--strict", "-s", "n", "v", "-gv", "k"}, false, true},
    {"WritingWalkGoesOn", {"--strict", "-r", "-s", "n", "v", "-gv", "k"}, true, true},
};
INSTANTIATE_TEST_SUITE_P(Output, ReaderGone, testing::ValuesIn(kReaderGoneRows), xatest::RowName);

// Both streams to one place read in the order things happened, buffered output included.
TEST(Output, MessagesFollowTheOutputBeforeThem) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.file("f");
    xatest::RunResult result = xatest::Run(XATTR_BIN, {"-l", "gone", "f/x", "f"}, dir.path(), 20,
                                           {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"});
    EXPECT_EQ(result.out, xatest::Expand("$D/gone\ninvalid file: f/x\n"
                                         "xattr: $D/gone: No such file or directory\nf\n",
                                         dir.path()));
    EXPECT_EQ(result.status, 0);
}

} // namespace
