// The allocation-failure walk: representative commands of both programs, run once normally to
// count their allocations, then once for every allocation N with the Nth made to fail (copies
// of the programs linked with XAFaultMalloc.cpp). Every run must end normally (no crash, no
// sanitizer report, no leak in the sanitizer build), print nothing that a normal run would not
// print, leave every attribute either as it was or as the normal run leaves it (never a partial
// value), and say "out of memory" on standard error whenever it did less than a normal run.
// xattr tries a failed allocation once again after its snapshots give way, so for xattr the
// Nth call fails together with the retry that follows it; and a run where the Nth call alone
// fails must be the normal run exactly, as that retry has the memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/XACliCase.h"
#include "support/XATableRows.h"

namespace {

using namespace std::string_literals;

struct WalkFile {
    std::string name;
    std::string contents;
    std::map<std::string, std::string> attributes; // user. attributes set before each run
};

enum class Program { Xattr, Idbits };

struct WalkRow {
    const char *name;
    Program program;
    std::vector<WalkFile> files;
    std::vector<std::string> arguments;
    std::string out; // the normal run's standard output; "$D" stands for the folder
};

void PrintTo(const WalkRow &row, std::ostream *os) {
    *os << row.name;
}

const char *const kReport = "Serial-ATA:\n"
                            "\n"
                            "    Controller:\n"
                            "      Vendor: Acme\n"
                            "        Disk One:\n"
                            "          Serial Number: WD-1234567890ABCDEF\n"
                            "          BSD Name: disk0\n"
                            "          Volumes:\n"
                            "            Root:\n"
                            "              BSD Name: disk0s2\n"
                            "        Disk Two:\n"
                            "          Serial: SECOND\n"
                            "          BSD Name: disk1\n";

// Values that print as text, one that prints as a byte list, and names of different lengths,
// so that the list pads; b has no attributes.
const WalkFile kTarget = {"a", "", {{"user.one", "hello"}, {"user.three", "\xff\x00\x41"s}}};
const WalkFile kPlain = {"b", "", {}};

const WalkRow kWalkRows[] = {
    {"List",
     Program::Xattr,
     {kTarget, kPlain},
     {"-l", "a", "b"},
     "a\n\t  user.one\thello\n\tuser.three\t<0xff, 0000, 0x41>\nb\n"},
    {"Get",
     Program::Xattr,
     {kTarget, kPlain},
     {"-g", "one", "-gp", "three", "a", "b"},
     "a\n\tuser.one\thello\na:\nuser.three=<0xff, 0000, 0x41>\nb\nb:\n"},
    {"SetData",
     Program::Xattr,
     {kTarget, kPlain, {"value.txt", "from a file", {}}},
     {"-sd", "note", "value.txt", "-s", "other", "typed", "a", "b"},
     ""},
    {"Copy",
     Program::Xattr,
     {kTarget, kPlain, {"src", "", {{"user.one", "copied"}}}},
     {"-c", "one", "src", "a", "b"},
     ""},
    {"Delete",
     Program::Xattr,
     {kTarget, {"b", "", {{"user.one", "1"}, {"user.two", "2"}}}},
     {"-d", "one", "-d", "missing", "a", "b"},
     ""},
    // A walk's own buffers and the reads of its entries may fail too.
    {"RecursiveSetAndList",
     Program::Xattr,
     {{"t/a", "", kTarget.attributes}, {"t/s/b", "", {}}},
     {"-r", "-s", "k", "v", "-l", "t"},
     "t\n\tuser.k\tv\nt/a\n\t    user.k\tv\n\t  user.one\thello\n\tuser.three\t<0xff, 0000, "
     "0x41>\nt/s\n\tuser.k\tv\nt/s/b\n\tuser.k\tv\n"},
    {"GetValueAndDump",
     Program::Xattr,
     {kTarget, kPlain},
     {"-gv", "one", "-m", "*", "-e", "hex", "--dump", "a"},
     "0x68656c6c6f\n# file: a\nuser.one=0x68656c6c6f\nuser.three=0xff0041\n\n"},
    {"ListNames",
     Program::Xattr,
     {kTarget, kPlain},
     {"-ln", "-ln", "a", "b"},
     "a\n\tuser.one\n\tuser.three\nb\n"},
    {"CopyAllAndDeleteAll",
     Program::Xattr,
     {kTarget, kPlain},
     {"-ca", "a", "-da", "-ca", "a", "-e", "hex", "-lp", "b"},
     "b:\nuser.one=0x68656c6c6f\nuser.three=0xff0041\n"},
    {"Restore",
     Program::Xattr,
     {kPlain, {"dump.txt", "# file: b\nuser.x=\"1\"\nuser.y=0x00\n", {}}},
     {"--restore", "dump.txt"},
     ""},
    // Below a folder the resolution keeps folders and paths of its own.
    {"RestoreBelowTheRoot",
     Program::Xattr,
     {kPlain,
      {"sub/c", "", {}},
      {"dump.txt",
       "# file: /b\nuser.x=\"1\"\n\n# file: sub/c\nuser.y=0x00\n\n# file: sub/../b\n"
       "user.z=\"2\"\n",
       {}}},
     {"--restore", "dump.txt", "--root", "."},
     ""},
    // Names that are not UTF-8: a target, a copy source and a key.
    {"NonUTF8Names",
     Program::Xattr,
     {{"caf\xe9", "", {{"user.\xfe", "v"}}}, {"s\xff", "", {{"user.k\xff", "copied"}}}},
     {"-c", "k\xff", "s\xff", "-d", "\xfe", "-gp", "k\xff", "caf\xe9"},
     "caf\xe9:\nuser.k\xff=copied\n"},
    // One JSON line a file from three printing operations over a walk: a line is whole or
    // missing, and a missing one is reported.
    {"JSONLines",
     Program::Xattr,
     {{"t/a", "", kTarget.attributes}, {"t/s/b", "", {}}},
     {"-J", "-r", "-g", "one", "-l", "--dump", "t"},
     "{\"file\":\"t\",\"attributes\":[]}\n"
     "{\"file\":\"t/a\",\"attributes\":[{\"name\":\"user.one\",\"value\":\"hello\"},"
     "{\"name\":\"user.three\",\"value_base64\":\"/wBB\"}]}\n"
     "{\"file\":\"t/s\",\"attributes\":[]}\n{\"file\":\"t/s/b\",\"attributes\":[]}\n"},
    {"IdbitsReport",
     Program::Idbits,
     {{"report.txt", kReport, {}}},
     {"disk0s2", "report.txt"},
     "The Serial Number is WD-1234567890ABCDEF\nOur version is WD-1234567890A\nMyIDBits "
     "are:\n1\t\t\t17495\n2\t\t\t12589\n3\t\t\t13106\n4\t\t\t13620\n5\t\t\t14134\n6\t\t\t"
     "14648\n7\t\t\t16688\n"},
};

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool SaysOutOfMemory(const std::string &line) {
    return line.find("out of memory") != std::string::npos ||
           line.find("Cannot allocate memory") != std::string::npos;
}

// Whether a message names what it is about: a file or an option of the command line (the first
// field after "xattr: ") or an entry below one, or the whole command or its list operation,
// which have no file.
bool NamesItsSubject(const std::string &line, const WalkRow &row) {
    if (line == "xattr: out of memory" || line == "xattr: list: out of memory") {
        return true;
    }
    const std::string prefix = "xattr: ";
    size_t end = line.find(": ", prefix.size());
    if (line.rfind(prefix, 0) != 0 || end == std::string::npos) {
        return false;
    }
    std::string subject = line.substr(prefix.size(), end - prefix.size());
    // A file of the command line, an entry that a walk met below one, or a line of a dump.
    return std::any_of(row.arguments.begin(), row.arguments.end(), [&](const std::string &file) {
        return subject == file || subject.rfind(file + "/", 0) == 0 ||
               subject.rfind(file + ":", 0) == 0;
    });
}

// "<0x68, ...>" as the byte list rendering prints the bytes.
std::string ByteList(const std::string &bytes) {
    std::string text = "<";
    for (size_t i = 0; i < bytes.size(); ++i) {
        char item[8];
        std::snprintf(item, sizeof item, i == 0 ? "%0#4x" : ", %0#4x",
                      static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
        text += item;
    }
    return text + ">";
}

// True when line is the normal line, or the normal line with a text value shown as its byte
// list (what the rendering falls back to when it has no memory for the text).
bool SameLine(const std::string &line, const std::string &normal, const WalkRow &row) {
    if (line == normal) {
        return true;
    }
    for (const auto &file : row.files) {
        for (const auto &[name, value] : file.attributes) {
            if (normal.size() >= value.size() && !value.empty() &&
                normal.compare(normal.size() - value.size(), value.size(), value) == 0 &&
                line == normal.substr(0, normal.size() - value.size()) + ByteList(value)) {
                return true;
            }
        }
    }
    return false;
}

// True when every line of out is a line of the normal output, each normal line used once (the
// listing order of the filesystem is not assumed).
bool IsPartOf(const std::string &out, const std::string &normal, const WalkRow &row) {
    std::vector<std::string> want = Lines(normal);
    std::vector<bool> used(want.size(), false);
    for (const auto &line : Lines(out)) {
        bool found = false;
        for (size_t at = 0; at < want.size() && !found; ++at) {
            if (!used[at] && SameLine(line, want[at], row)) {
                used[at] = true;
                found = true;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

using Attributes = std::map<std::string, std::map<std::string, std::string>>;

struct Outcome {
    xatest::RunResult result;
    Attributes attributes; // user. attributes of every file after the run
    long calls = -1;       // allocations the run made, from its report
    bool failed = false;   // whether the chosen allocation was reached
};

class AllocationWalk : public ::testing::TestWithParam<WalkRow> {
  protected:
    static std::string ProgramPath(Program program) {
        return program == Program::Xattr ? XATTR_FAULTS_BIN : IDBITS_FAULTS_BIN;
    }

    // Runs the row in a fresh folder with count allocations from failAt on made to fail (0:
    // none).
    static Outcome RunOnce(const WalkRow &row, long failAt, long count = 1) {
        Outcome outcome;
        xatest::TempDir dir;
        if (!dir.ok()) {
            ADD_FAILURE() << "no temporary folder";
            return outcome;
        }
        for (const auto &file : row.files) {
            dir.file(file.name, file.contents);
            for (const auto &[name, value] : file.attributes) {
                EXPECT_TRUE(xatest::SetXattr(dir / file.name, name, value)) << name;
            }
        }
        std::string report = dir / ".fault-report";
        xatest::RunOptions options;
        options.cwd = dir.path();
        options.environment = {{"XA_FAULT_REPORT", report},
                               {"XA_FAULT_FAIL_AT", std::to_string(failAt)},
                               {"XA_FAULT_FAIL_COUNT", std::to_string(count)}};
        outcome.result = xatest::Run(ProgramPath(row.program), row.arguments, options);
        std::ifstream in(report);
        std::string line;
        if (std::getline(in, line)) {
            int failed = 0;
            std::sscanf(line.c_str(), "calls=%ld failed=%d", &outcome.calls, &failed);
            outcome.failed = failed != 0;
        }
        for (const auto &file : row.files) {
            for (const auto &name : xatest::UserXattrNames(dir / file.name)) {
                outcome.attributes[file.name][name] =
                    xatest::GetXattr(dir / file.name, name).value_or("<unreadable>");
            }
        }
        outcome.result.out = xatest::Expand(outcome.result.out, dir.path());
        return outcome;
    }
};

// Each attribute of each file is as it was before the run or as the normal run left it.
void ExpectNoPartialChange(const WalkRow &row, const Attributes &normal, const Attributes &after,
                           long failAt) {
    for (const auto &file : row.files) {
        auto afterFile = after.find(file.name);
        if (afterFile == after.end()) {
            continue;
        }
        for (const auto &[name, value] : afterFile->second) {
            auto before = file.attributes.find(name);
            bool asBefore = before != file.attributes.end() && before->second == value;
            auto normalFile = normal.find(file.name);
            bool asNormal = normalFile != normal.end() && normalFile->second.count(name) != 0 &&
                            normalFile->second.at(name) == value;
            EXPECT_TRUE(asBefore || asNormal) << "allocation " << failAt << ": " << file.name << " "
                                              << name << " holds \"" << value << "\"";
        }
    }
}

TEST_P(AllocationWalk, EveryAllocationMayFail) {
    const WalkRow &row = GetParam();
    {
        xatest::TempDir probe;
        ASSERT_TRUE(probe.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(probe.path());
    }
    if (ProgramPath(row.program).empty()) {
        GTEST_SKIP() << "this tree builds no such program";
    }
    Outcome normal = RunOnce(row, 0);
    ASSERT_EQ(normal.result.status, 0) << normal.result.err;
    ASSERT_EQ(xatest::SortAttributeLines(normal.result.out, "/"),
              xatest::SortAttributeLines(row.out, "/"));
    ASSERT_EQ(normal.result.err, "");
    ASSERT_GT(normal.calls, 0) << "the program wrote no allocation report";

    const bool retries = row.program == Program::Xattr;
    for (long failAt = 1; failAt <= normal.calls; ++failAt) {
        if (retries) {
            Outcome retried = RunOnce(row, failAt);
            EXPECT_EQ(retried.result.status, 0) << "allocation " << failAt << " alone";
            EXPECT_EQ(retried.result.err, "") << "allocation " << failAt << " alone";
            EXPECT_EQ(xatest::SortAttributeLines(retried.result.out, "/"),
                      xatest::SortAttributeLines(normal.result.out, "/"))
                << "allocation " << failAt << " alone";
            EXPECT_EQ(retried.attributes, normal.attributes) << "allocation " << failAt << " alone";
        }
        Outcome faulty = RunOnce(row, failAt, retries ? 2 : 1);
        const xatest::RunResult &result = faulty.result;
        EXPECT_TRUE(faulty.failed) << "allocation " << failAt << " was never reached";
        bool saidSo = false;
        for (const auto &line : Lines(result.err)) {
            bool oom = SaysOutOfMemory(line);
            saidSo = saidSo || oom;
            EXPECT_TRUE(oom) << "allocation " << failAt << ": unexpected message: " << line;
            EXPECT_TRUE(row.program == Program::Idbits || NamesItsSubject(line, row))
                << "allocation " << failAt << ": names no file: " << line;
        }
        if (row.program == Program::Idbits) {
            // A report that could not be read whole gives no answer rather than a wrong one.
            if (result.status == 1) {
                EXPECT_EQ(result.out, "") << "allocation " << failAt;
                EXPECT_TRUE(saidSo) << "allocation " << failAt;
            } else {
                EXPECT_EQ(result.status, 0) << "allocation " << failAt << "\n" << result.err;
                EXPECT_EQ(result.out, normal.result.out) << "allocation " << failAt;
            }
            continue;
        }
        EXPECT_EQ(result.status, 0) << "allocation " << failAt << "\n" << result.err;
        EXPECT_TRUE(IsPartOf(result.out, normal.result.out, row))
            << "allocation " << failAt << " printed:\n"
            << result.out;
        ExpectNoPartialChange(row, normal.attributes, faulty.attributes, failAt);
        bool lessDone = Lines(result.out).size() < Lines(normal.result.out).size() ||
                        faulty.attributes != normal.attributes;
        EXPECT_TRUE(!lessDone || saidSo)
            << "allocation " << failAt << " did less than a normal run without a word:\n"
            << result.out;
    }
    std::printf("[ walk     ] %s: %ld allocation points\n", row.name, normal.calls);
}

INSTANTIATE_TEST_SUITE_P(Commands, AllocationWalk, ::testing::ValuesIn(kWalkRows), xatest::RowName);

} // namespace
