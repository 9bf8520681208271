// The built program in report mode (saved reports in a fresh folder) and with its options: the
// ten output lines, standard error and the exit status, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "IdbitsTestSupport.h"
#include "support/XAProgramRun.h"

namespace {

// The ten lines for a serial whose form is given, with the words of that form.
std::string lines(const std::string &serialLine, const std::string &form) {
    std::string out =
        "The Serial Number is " + serialLine + "\nOur version is " + form + "\nMyIDBits are:\n";
    for (int k = 0; k < 7; ++k) {
        unsigned word = static_cast<unsigned char>(form[size_t{2} * k]) |
                        static_cast<unsigned char>(form[size_t{2} * k + 1]) << 8;
        out += std::to_string(k + 1) + "\t\t\t" + std::to_string(word) + "\n";
    }
    return out;
}

const std::string kNotFound = lines("(null)", "00000000000000");

// text with every "@" replaced by folder.
std::string replaceFolder(std::string text, const std::string &folder) {
    for (size_t at = text.find('@'); at != std::string::npos;
         at = text.find('@', at + folder.size())) {
        text.replace(at, 1, folder);
    }
    return text;
}

// Runs the program through the shell with a redirection of its streams ("@" in redirect
// stands for folder), and with whatever shell commands come before.
xatest::RunResult runRedirected(const std::vector<std::string> &arguments, const char *before,
                                const char *redirect, const std::string &folder,
                                bool readerGone = false) {
    xatest::RunOptions options;
    options.prefix = {"/bin/sh", "-c",
                      std::string(before) + "exec \"$0\" \"$@\" " +
                          replaceFolder(redirect, folder)};
    options.outputReaderGone = readerGone;
    return xatest::Run(IDBITS_BIN, arguments, options);
}

struct ReportRow {
    const char *name;
    const char *report;
    const char *device;
    std::string out;
};

// Rows print as their name in test names and failure messages.
void PrintTo(const ReportRow &row, std::ostream *os) {
    *os << row.name;
}

const ReportRow kReportRows[] = {
    // --- The serial and its form
    {"SerialShorterThan14", "SATA:\n  Disk:\n    Serial Number: abc\n    BSD Name: disk0\n",
     "disk0",
     "The Serial Number is abc\nOur version is abc00000000000\nMyIDBits are:\n1\t\t\t25185\n"
     "2\t\t\t12387\n3\t\t\t12336\n4\t\t\t12336\n5\t\t\t12336\n6\t\t\t12336\n7\t\t\t12336\n"},
    {"SerialOf14", "SATA:\n  Disk:\n    Serial Number: 0123456789ABCD\n    BSD Name: disk0\n",
     "disk0", lines("0123456789ABCD", "0123456789ABCD")},
    {"SerialLongerThan14",
     "SATA:\n  Disk:\n    Serial Number:         K439T822NS6V-0123\n    BSD Name: disk0\n", "disk0",
     lines("K439T822NS6V-0123", "K439T822NS6V-0")},
    {"EmptySerial", "SATA:\n  Disk:\n    Serial Number:\n    BSD Name: disk0\n", "disk0",
     lines("", "00000000000000")},
    {"NonAsciiSerial", "SATA:\n  Disk:\n    Serial Number: \xc3\xa9t\xe9\n    BSD Name: d\n", "d",
     lines("\xc3\xa9t\xe9", "\xc3\xa9t\xe9"
                            "0000000000")},
    {"CarriageReturnCounts", "SATA:\r\n  Disk:\r\n    Serial Number: ab\r\n    BSD Name: d\r\n",
     "d", lines("ab\r", "ab\r00000000000")},
    // --- Which serial
    {"VolumeFindsDiskSerial",
     "SATA:\n  Disk:\n    Serial Number: S1\n    BSD Name: disk0\n    Volumes:\n      HD:\n"
     "        BSD Name: disk0s2\n",
     "disk0s2", lines("S1", "S1000000000000")},
    {"SerialNumberBeatsNearerSerial",
     "SATA:\n  Serial Number: far\n  Disk:\n    Serial: near\n    BSD Name: d\n", "d",
     lines("far", "far00000000000")},
    {"SerialWhenNoSerialNumber", "USB:\n  Stick:\n    Serial: 42\n    BSD Name: d\n", "d",
     lines("42", "42000000000000")},
    {"DevicePrefixMatchesLongerName",
     "SATA:\n  A:\n    Serial Number: ten\n    BSD Name: disk10\n  B:\n"
     "    Serial Number: one\n    BSD Name: disk1\n",
     "disk1", lines("ten", "ten00000000000")},
    {"FirstSectionWins",
     "ATA:\n  A:\n    Serial Number: first\n    BSD Name: d\nSATA:\n  B:\n"
     "    Serial Number: second\n    BSD Name: d\n",
     "d", lines("first", "first000000000")},
    // --- Nothing found
    {"DeviceMissing", "SATA:\n  Disk:\n    Serial Number: abc\n    BSD Name: disk0\n", "disk9",
     kNotFound},
    {"DeviceNameUsedUnchanged", "SATA:\n  Disk:\n    Serial Number: abc\n    BSD Name: disk0\n",
     "/dev/disk0", kNotFound},
    {"HitWithoutSerial", "FireWire:\n  Bus:\n    GUID: 0x1\n    BSD Name: disk3\n", "disk3",
     kNotFound},
    // The first hit decides even though a later section has a serial for the device.
    {"FirstHitWithoutSerialStops",
     "FireWire:\n  Unit:\n    BSD Name: d\nSATA:\n  Disk:\n    Serial Number: x\n"
     "    BSD Name: d\n",
     "d", kNotFound},
    {"IndentedLinesBeforeFirstSectionIgnored",
     "  Serial Number: hidden\n  BSD Name: d\nSATA:\n  Other: 1\n", "d", kNotFound},
    {"EmptyReport", "", "d", kNotFound},
    {"NoEntryLines", "\n\nno colon\n", "d", kNotFound},
};

class ReportMode : public testing::TestWithParam<ReportRow> {};

TEST_P(ReportMode, PrintsTenLines) {
    TemporaryFolder folder;
    std::string path = folder.write("report.txt", GetParam().report);
    ProgramResult result = RunProgram(IDBITS_BIN, {GetParam().device, path});
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportMode, testing::ValuesIn(kReportRows),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Arguments ---------------------------------------------------------------------------

const char kExampleSerial[] = "WD-WCC4E1234567";

std::string examplePath() {
    return std::string(TEST_SOURCE_DIR) + "/idbits/fixtures/example-report.txt";
}

TEST(ReportArguments, ExampleReportInRepository) {
    ProgramResult result = RunProgram(IDBITS_BIN, {"sda2", examplePath()});
    EXPECT_EQ(result.out, lines(kExampleSerial, "WD-WCC4E123456"));
    EXPECT_EQ(result.status, 0);
    result = RunProgram(IDBITS_BIN, {"sr0", examplePath()});
    EXPECT_EQ(result.out, lines("K8GF4RH2208", "K8GF4RH2208000"));
}

TEST(ReportArguments, FurtherArgumentsIgnored) {
    ProgramResult result = RunProgram(IDBITS_BIN, {"sda2", examplePath(), "extra", "-", ""});
    EXPECT_EQ(result.out, lines(kExampleSerial, "WD-WCC4E123456"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// Ten lines that cannot be written are no answer: a message, and status 1. Neither a file
// grown past the size limit (SIGXFSZ) nor a reader that went away (SIGPIPE) ends the program
// by a signal; the reader that went away hears nothing more.
struct UnwritableRow {
    const char *name;
    const char *before;   // shell commands run first
    const char *redirect; // of the program's streams; "@" stands for a fresh folder
    bool readerGone;
    const char *err;
};

void PrintTo(const UnwritableRow &row, std::ostream *os) {
    *os << row.name;
}

const UnwritableRow kUnwritableRows[] = {
    {"FullDevice", "", ">/dev/full", false, "idbits: standard output: No space left on device\n"},
    // Appended to a file already past the limit (of 512 or 1024 bytes, as the shell counts):
    // the program's first write is the one refused, not one of a wrapper it may run under.
    {"FileSizeLimit", "ulimit -f 1; ", ">>@/full.txt", false,
     "idbits: standard output: File too large\n"},
    {"ReaderGone", "", "", true, ""},
};

class UnwritableOutput : public testing::TestWithParam<UnwritableRow> {};

TEST_P(UnwritableOutput, NoAnswerAndStatus1) {
    TemporaryFolder folder;
    folder.write("full.txt", std::string(1024, 'x'));
    const UnwritableRow &row = GetParam();
    xatest::RunResult result = runRedirected({"sda2", examplePath()}, row.before, row.redirect,
                                             folder.path(), row.readerGone);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Output, UnwritableOutput, testing::ValuesIn(kUnwritableRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReportArguments, DashReadsStandardInput) {
    ProgramResult result = RunProgram(IDBITS_BIN, {"sda2", "-"}, ReadWholeFile(examplePath()));
    EXPECT_EQ(result.out, lines(kExampleSerial, "WD-WCC4E123456"));
    EXPECT_EQ(result.status, 0);
}

// --- Options of our own, alone on the command line -----------------------------------------

// The usage line, then a line for each mode.
TEST(ProgramOptions, HelpPrintsTheUsageAndEveryMode) {
    for (const char *option : {"--help", "-h"}) {
        ProgramResult result = RunProgram(IDBITS_BIN, {option});
        EXPECT_EQ(result.out,
                  "usage: idbits [device report]\n"
                  "  idbits                 live mode: the serial of the disk that holds /\n"
                  "  idbits DEVICE REPORT   report mode: DEVICE's serial in a saved report "
                  "(\"-\": standard input)\n"
                  "  idbits --report        the report that live mode reads, to save\n"
                  "  idbits --json          live mode's answer as one JSON object\n")
            << option;
        EXPECT_EQ(result.err, "") << option;
        EXPECT_EQ(result.status, 0) << option;
    }
}

TEST(ProgramOptions, VersionPrintsTheNameAndVersion) {
    ProgramResult result = RunProgram(IDBITS_BIN, {"--version"});
    EXPECT_EQ(result.out, std::string("idbits ") + XA_VERSION + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// With a report after it, each is a device name to look for, as every first argument is.
TEST(ProgramOptions, BeforeAReportTheyAreDeviceNames) {
    TemporaryFolder folder;
    std::string path = folder.write("report.txt", "SATA:\n  Disk:\n    Serial Number: S1\n"
                                                  "    BSD Name: --report\n");
    EXPECT_EQ(RunProgram(IDBITS_BIN, {"--report", path}).out, lines("S1", "S1000000000000"));
    EXPECT_EQ(RunProgram(IDBITS_BIN, {"--help", path}).out, kNotFound);
    EXPECT_EQ(RunProgram(IDBITS_BIN, {"-h", path, "--report"}).out, kNotFound);
    EXPECT_EQ(RunProgram(IDBITS_BIN, {"--version", path}).out, kNotFound);
}

TEST(ProgramOptions, ReportPrintsTheLiveReport) {
    ProgramResult result = RunProgram(IDBITS_BIN, {"--report"});
    EXPECT_EQ(result.out.substr(0, 10), "Storage:\n\n");
    EXPECT_EQ(result.err.rfind("idbits: ", 0), 0U) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.status, 0);
}

struct FailureRow {
    const char *name;
    std::vector<std::string> arguments; // "@" stands for a fresh temporary folder
    std::string err;
    const char *redirect = ""; // of standard input, in the shell's words
};

// Rows print as their name in test names and failure messages.
void PrintTo(const FailureRow &row, std::ostream *os) {
    *os << row.name;
}

const FailureRow kFailureRows[] = {
    {"OneArgument", {"disk0"}, "usage: idbits [device report]\n"},
    {"OneOptionOfAnotherProgram", {"--verbose"}, "usage: idbits [device report]\n"},
    {"MissingReport",
     {"disk0", "@/missing.txt"},
     "idbits: @/missing.txt: No such file or directory\n"},
    {"ReportIsFolder", {"disk0", "@"}, "idbits: @: Is a directory\n"},
    {"EmptyReportPath", {"disk0", ""}, "idbits: : No such file or directory\n"},
    // A report that cannot be read is no answer either, whatever was read before.
    {"ReportReadFails",
     {"disk0", "/proc/self/mem"},
     "idbits: /proc/self/mem: Input/output error\n"},
    {"StandardInputIsFolder", {"disk0", "-"}, "idbits: standard input: Is a directory\n", "<@"},
    {"StandardInputClosed", {"disk0", "-"}, "idbits: standard input: Bad file descriptor\n", "<&-"},
};

class ReportFailure : public testing::TestWithParam<FailureRow> {};

TEST_P(ReportFailure, OneLineOnStandardErrorAndStatus1) {
    TemporaryFolder folder;
    std::vector<std::string> arguments;
    for (const std::string &argument : GetParam().arguments) {
        arguments.push_back(replaceFolder(argument, folder.path()));
    }
    xatest::RunResult result = runRedirected(arguments, "", GetParam().redirect, folder.path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, replaceFolder(GetParam().err, folder.path()));
    EXPECT_EQ(result.status, 1);
}

// A read that fails part way through standard input: the report ends a page of this test's
// memory and the page after it is not mapped, so through /proc/self/mem the program reads the
// report's first lines and then meets EIO where the disk's own serial would follow. What was
// read holds a serial of the level above, which must not be given as the answer.
TEST(ReportArguments, ReadErrorPartWayIsNoAnswer) {
    const std::string report = "SATA:\n  Serial Number: controller\n  Disk:\n    BSD Name: disk0\n";
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *pages =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    char *first = static_cast<char *>(pages);
    ASSERT_EQ(munmap(first + page, page), 0);
    char *start = first + page - report.size();
    report.copy(start, report.size());
    // Without O_CLOEXEC: the program inherits it as its standard input.
    int memory = open("/proc/self/mem", O_RDONLY);
    ASSERT_GE(memory, 0);
    ASSERT_EQ(lseek(memory, static_cast<off_t>(reinterpret_cast<uintptr_t>(start)), SEEK_SET),
              static_cast<off_t>(reinterpret_cast<uintptr_t>(start)));
    TemporaryFolder folder;
    std::string redirect = "<&" + std::to_string(memory);
    xatest::RunResult result = runRedirected({"disk0", "-"}, "", redirect.c_str(), folder.path());
    close(memory);
    munmap(first, page);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "idbits: standard input: Input/output error\n");
    EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ReportFailure, testing::ValuesIn(kFailureRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
