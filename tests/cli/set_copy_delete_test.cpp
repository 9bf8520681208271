// The operations that change files, run end to end on real files: set, set-data, copy and
// delete, the orders that matter, the size and key-length boundaries, and the data-safety
// promises (a refused write keeps the earlier value, a failure stops nothing, and no file but
// the named targets is written).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/XACliCase.h"

namespace {

using namespace std::string_literals;
using xatest::Attr;

struct File {
    std::string name;
    std::string contents;
};

struct ChangeCase {
    const char *name;
    std::vector<File> files;            // made in the folder before the run
    std::vector<Attr> before;           // set on those files before the run
    std::vector<std::string> arguments; // "$D" stands for the folder's path
    std::string out;                    // "$D" likewise
    std::string err;
    std::vector<Attr> after; // every user. attribute of every file after the run
    const char *base = "/tmp";
};

void PrintTo(const ChangeCase &row, std::ostream *os) {
    *os << row.name;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prepares the folder, runs the row, compares both outputs and the status byte for byte, then
// checks every user. attribute of every file and that no file's contents changed.
void RunChangeCase(const ChangeCase &row) {
    xatest::TempDir dir(row.base);
    ASSERT_TRUE(dir.ok()) << row.base;
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    for (const auto &file : row.files) {
        dir.file(file.name, file.contents);
    }
    for (const auto &attr : row.before) {
        ASSERT_TRUE(xatest::SetXattr(dir / attr.file, attr.name, attr.value)) << attr.name;
    }
    std::vector<std::string> arguments;
    for (const auto &argument : row.arguments) {
        arguments.push_back(xatest::Expand(argument, dir.path()));
    }
    xatest::RunResult result = xatest::Run(XATTR_BIN, arguments, dir.path());
    EXPECT_EQ(result.out, xatest::Expand(row.out, dir.path()));
    EXPECT_EQ(result.err, xatest::Expand(row.err, dir.path()));
    EXPECT_EQ(result.status, 0);
    for (const auto &file : row.files) {
        std::map<std::string, std::string> expected;
        for (const auto &attr : row.after) {
            if (attr.file == file.name) {
                expected[attr.name] = attr.value;
            }
        }
        std::map<std::string, std::string> actual;
        for (const auto &name : xatest::UserXattrNames(dir / file.name)) {
            actual[name] = xatest::GetXattr(dir / file.name, name).value_or("<unreadable>");
        }
        EXPECT_EQ(actual, expected) << "attributes of " << file.name;
        EXPECT_EQ(ReadFile(dir / file.name), file.contents) << "contents of " << file.name;
    }
}

const std::string kKey128(128, 'k');
const std::string kKey129(129, 'k');
const std::string kKeyTooLongMessage =
    "Error: Attribute Key Too Long!\ninvalid key:\t[" + kKey129 + "]\nlength:\t[129 characters]\n";
std::string Repeated(const std::string &piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}
const std::string kKey64E = Repeated("\xc3\xa9", 64);
const std::string kKey65E = Repeated("\xc3\xa9", 65);
// No Linux filesystem takes a value above 64 KiB.
const std::string kHugeValue(65537, 'x');
std::string TooLargeForTheKernel(const std::string &file) {
    return "xattr: " + file + ": user.big: value is larger than the kernel allows (64 KiB)\n";
}
// With "user." in front, one byte more than the kernel's 255.
const std::string kKey251(251, 'k');

const ChangeCase kSetCases[] = {
    {"WritesTheTextWithoutNul",
     {{"f", ""}},
     {},
     {"-s", "note", "abc", "f"},
     "",
     "",
     {{"f", "user.note", "abc"}}},
    {"LongOption",
     {{"f", ""}},
     {},
     {"--set", "note", "abc", "f"},
     "",
     "",
     {{"f", "user.note", "abc"}}},
    {"ReplacesTheWholeValue",
     {{"f", ""}},
     {{"f", "user.note", "abcdef"}},
     {"-s", "note", "x", "f"},
     "",
     "",
     {{"f", "user.note", "x"}}},
    {"EmptyValue", {{"f", ""}}, {}, {"-s", "e", "", "f"}, "", "", {{"f", "user.e", ""}}},
    {"TwiceKeepsTheSecond",
     {{"f", ""}},
     {},
     {"-s", "n", "1", "-s", "n", "2", "f"},
     "",
     "",
     {{"f", "user.n", "2"}}},
    {"QualifiedKeyAsTyped",
     {{"f", ""}},
     {},
     {"-s", "user.n", "v", "f"},
     "",
     "",
     {{"f", "user.n", "v"}}},
    // A word that only begins like a namespace is not one: the namespace ends with its dot.
    {"WordLikeUserNamespaceIsQualified",
     {{"f", ""}},
     {},
     {"-s", "username", "v", "f"},
     "",
     "",
     {{"f", "user.username", "v"}}},
    {"WordLikeSystemNamespaceIsQualified",
     {{"f", ""}},
     {},
     {"-s", "systemd", "v", "f"},
     "",
     "",
     {{"f", "user.systemd", "v"}}},
    {"KeepsOtherAttributes",
     {{"f", ""}},
     {{"f", "user.o", "keep"}},
     {"-s", "n", "v", "f"},
     "",
     "",
     {{"f", "user.o", "keep"}, {"f", "user.n", "v"}}},
    {"EveryNamedFileOnly",
     {{"f", ""}, {"g", ""}, {"bystander", ""}},
     {},
     {"-s", "n", "v", "f", "g"},
     "",
     "",
     {{"f", "user.n", "v"}, {"g", "user.n", "v"}}},
    {"SameFileTwice", {{"f", ""}}, {}, {"-s", "n", "v", "f", "f"}, "", "", {{"f", "user.n", "v"}}},
};

const ChangeCase kKeyLengthCases[] = {
    {"Key128Passes",
     {{"f", ""}},
     {},
     {"-s", kKey128, "v", "f"},
     "",
     "",
     {{"f", "user." + kKey128, "v"}}},
    {"Key129Refused", {{"f", ""}}, {}, {"-s", kKey129, "v", "f"}, "", kKeyTooLongMessage, {}},
    {"Key129RefusedOthersRun",
     {{"f", ""}},
     {},
     {"-s", kKey129, "v", "-s", "n", "v", "f"},
     "",
     kKeyTooLongMessage,
     {{"f", "user.n", "v"}}},
    {"CountedAsTyped",
     {{"f", ""}},
     {},
     {"-s", "user." + std::string(124, 'k'), "v", "f"},
     "",
     "Error: Attribute Key Too Long!\ninvalid key:\t[user." + std::string(124, 'k') +
         "]\nlength:\t[129 characters]\n",
     {}},
    // The length is counted in bytes: 65 two-byte characters are 130 bytes.
    {"MultibyteKeyCountedInBytes",
     {{"f", ""}},
     {},
     {"-s", kKey65E, "v", "f"},
     "",
     "Error: Attribute Key Too Long!\ninvalid key:\t[" + kKey65E + "]\nlength:\t[130 characters]\n",
     {}},
    {"MultibyteKey128BytesPasses",
     {{"f", ""}},
     {},
     {"-s", kKey64E, "v", "f"},
     "",
     "",
     {{"f", "user." + kKey64E, "v"}}},
    {"SetDataHasNoCheck",
     {{"f", ""}, {"value", "v"}},
     {},
     {"-sd", kKey129, "value", "f"},
     "",
     "",
     {{"f", "user." + kKey129, "v"}}},
    // Linux refuses names above 255 bytes: the source read fails and no operation is made.
    {"CopyHasNoCheck",
     {{"f", ""}, {"src", ""}},
     {},
     {"-c", std::string(300, 'k'), "src", "f"},
     "",
     "xattr: src: user." + std::string(300, 'k') + ": name is longer than 255 bytes\n",
     {}},
};

const ChangeCase kSetDataCases[] = {
    {"ExactBytes",
     {{"f", ""}, {"value", "a\0\xff\n"s}},
     {},
     {"-sd", "n", "value", "f"},
     "",
     "",
     {{"f", "user.n", "a\0\xff\n"s}}},
    {"LongOption",
     {{"f", ""}, {"value", "v"}},
     {},
     {"--set-data", "n", "value", "f"},
     "",
     "",
     {{"f", "user.n", "v"}}},
    {"EmptyFileEmptyValue",
     {{"f", ""}, {"value", ""}},
     {},
     {"-sd", "n", "value", "f"},
     "",
     "",
     {{"f", "user.n", ""}}},
    {"SameBytesToEveryFile",
     {{"f", ""}, {"g", ""}, {"value", "v\0"s}},
     {},
     {"-sd", "n", "value", "f", "g"},
     "",
     "",
     {{"f", "user.n", "v\0"s}, {"g", "user.n", "v\0"s}}},
    {"Exactly4096Bytes",
     {{"f", ""}, {"g", ""}, {"value", std::string(4096, 'v')}},
     {},
     {"-sd", "n", "value", "f", "g"},
     "",
     "",
     {{"f", "user.n", std::string(4096, 'v')}, {"g", "user.n", std::string(4096, 'v')}},
     "/dev/shm"},
    {"Over4096BytesRefused",
     {{"f", ""}, {"value", std::string(4097, 'v')}},
     {{"f", "user.n", "old"}},
     {"-sd", "n", "value", "-s", "m", "v", "f"},
     "",
     "xattr: value: user.n: larger than 4096 bytes\n",
     {{"f", "user.n", "old"}, {"f", "user.m", "v"}},
     "/dev/shm"},
    {"MissingFile",
     {{"f", ""}},
     {},
     {"-sd", "n", "missing", "f"},
     "$D/missing\n",
     "xattr: $D/missing: user.n: No such file or directory\n",
     {}},
    {"EmptyPath", {{"f", ""}}, {}, {"-sd", "n", "", "f"}, "", "xattr: : user.n: empty path\n", {}},
    {"Directory",
     {{"f", ""}},
     {},
     {"-sd", "n", ".", "f"},
     "",
     "xattr: .: user.n: Is a directory\n",
     {}},
    // The value file is a target too: it is read before the run writes to it.
    {"ValueFileAsTarget",
     {{"value", "v"}},
     {},
     {"-sd", "n", "value", "value"},
     "",
     "",
     {{"value", "user.n", "v"}}},
};

const ChangeCase kCopyCases[] = {
    {"ExactBytes",
     {{"f", ""}, {"src", "s"}},
     {{"src", "user.n", "\xff\0x"s}},
     {"-c", "n", "src", "f"},
     "",
     "",
     {{"src", "user.n", "\xff\0x"s}, {"f", "user.n", "\xff\0x"s}}},
    {"LongOption",
     {{"f", ""}, {"src", ""}},
     {{"src", "user.n", "v"}},
     {"--copy", "n", "src", "f"},
     "",
     "",
     {{"src", "user.n", "v"}, {"f", "user.n", "v"}}},
    {"QualifiedKey",
     {{"f", ""}, {"src", ""}},
     {{"src", "user.n", "v"}},
     {"-c", "user.n", "src", "f"},
     "",
     "",
     {{"src", "user.n", "v"}, {"f", "user.n", "v"}}},
    {"OnlyThatKey",
     {{"f", ""}, {"src", ""}},
     {{"src", "user.n", "v"}, {"src", "user.o", "w"}},
     {"-c", "n", "src", "f"},
     "",
     "",
     {{"src", "user.n", "v"}, {"src", "user.o", "w"}, {"f", "user.n", "v"}}},
    {"ReadsTheValueAsBeforeTheCommand",
     {{"f", ""}, {"g", ""}},
     {{"f", "user.n", "old"}},
     {"-s", "n", "new", "-c", "n", "f", "f", "g"},
     "",
     "",
     {{"f", "user.n", "old"}, {"g", "user.n", "old"}}},
    {"MissingKey",
     {{"f", ""}, {"src", ""}},
     {},
     {"-c", "n", "src", "f"},
     "",
     "xattr: src: user.n: no such attribute\n",
     {}},
    {"EmptyValue",
     {{"f", ""}, {"src", ""}},
     {{"src", "user.n", ""}},
     {"-c", "n", "src", "f"},
     "",
     "xattr: src: user.n: empty value\n",
     {{"src", "user.n", ""}}},
    {"MissingSource",
     {{"f", ""}},
     {},
     {"-c", "n", "missing", "f"},
     "$D/missing\n",
     "xattr: $D/missing: user.n: No such file or directory\n",
     {}},
    {"EmptyPath", {{"f", ""}}, {}, {"-c", "n", "", "f"}, "", "xattr: : user.n: empty path\n", {}},
    {"FailedCopyStopsNothing",
     {{"f", ""}, {"src", ""}},
     {},
     {"-c", "n", "src", "-s", "m", "v", "f"},
     "",
     "xattr: src: user.n: no such attribute\n",
     {{"f", "user.m", "v"}}},
};

const ChangeCase kDeleteCases[] = {
    {"RemovesOnlyThatKey",
     {{"f", ""}},
     {{"f", "user.n", "v"}, {"f", "user.o", "w"}},
     {"-d", "n", "f"},
     "",
     "",
     {{"f", "user.o", "w"}}},
    {"LongOption", {{"f", ""}}, {{"f", "user.n", "v"}}, {"--delete", "n", "f"}, "", "", {}},
    {"RmOption", {{"f", ""}}, {{"f", "user.n", "v"}}, {"-rm", "n", "f"}, "", "", {}},
    {"QualifiedKey", {{"f", ""}}, {{"f", "user.n", "v"}}, {"-d", "user.n", "f"}, "", "", {}},
    {"MissingKeyIsSilent",
     {{"f", ""}},
     {{"f", "user.o", "w"}},
     {"-d", "n", "f"},
     "",
     "",
     {{"f", "user.o", "w"}}},
    {"EveryNamedFile",
     {{"f", ""}, {"g", ""}, {"bystander", ""}},
     {{"f", "user.n", "1"}, {"g", "user.n", "2"}, {"bystander", "user.n", "3"}},
     {"-d", "n", "f", "g"},
     "",
     "",
     {{"bystander", "user.n", "3"}}},
    {"SetThenDelete", {{"f", ""}}, {}, {"-s", "n", "v", "-d", "n", "f"}, "", "", {}},
    {"DeleteThenSet",
     {{"f", ""}},
     {{"f", "user.n", "old"}},
     {"-d", "n", "-s", "n", "new", "f"},
     "",
     "",
     {{"f", "user.n", "new"}}},
};

// A key is the bytes typed, UTF-8 or not: Latin-1 "caf\xe9" and a lone 0xff are names like any
// other, found, written, copied and removed by those bytes alone.
const ChangeCase kNonUTF8KeyCases[] = {
    {"Set", {{"f", ""}}, {}, {"-s", "caf\xe9", "v", "f"}, "", "", {{"f", "user.caf\xe9", "v"}}},
    {"GetFindsThatNameAlone",
     {{"f", ""}},
     {{"f", "user.\xff", "1"}, {"f", "user.\xfe", "2"}, {"f", "user.\xc3\xbf", "3"}},
     {"-g", "\xff", "-gp", "user.\xfe", "f"},
     "f\n\tuser.\xff\t1\nf:\nuser.\xfe=2\n",
     "",
     {{"f", "user.\xff", "1"}, {"f", "user.\xfe", "2"}, {"f", "user.\xc3\xbf", "3"}}},
    {"Delete",
     {{"f", ""}},
     {{"f", "user.\xff", "1"}, {"f", "user.\xc3\xbf", "2"}},
     {"-d", "\xff", "f"},
     "",
     "",
     {{"f", "user.\xc3\xbf", "2"}}},
    {"Copy",
     {{"f", ""}, {"src", ""}},
     {{"src", "user.\xff", "1"}},
     {"-c", "\xff", "src", "f"},
     "",
     "",
     {{"src", "user.\xff", "1"}, {"f", "user.\xff", "1"}}},
    // A source that lacks the name says so with the name's bytes.
    {"CopyOfAMissingName",
     {{"f", ""}, {"src", ""}},
     {},
     {"-c", "\xff", "src", "f"},
     "",
     "xattr: src: user.\xff: no such attribute\n",
     {}},
    {"SetThenListOnEveryFile",
     {{"f", ""}, {"g", ""}},
     {},
     {"-s", "\xff", "v", "-lp", "f", "g"},
     "f:\nuser.\xff=v\ng:\nuser.\xff=v\n",
     "",
     {{"f", "user.\xff", "v"}, {"g", "user.\xff", "v"}}},
};

const ChangeCase kFailureCases[] = {
    {"RefusedWriteKeepsTheOldValueAndStopsNothing",
     {{"f", ""}, {"g", ""}},
     {{"f", "user.big", "old"}},
     {"-s", "big", kHugeValue, "-s", "n", "v", "f", "g"},
     "",
     TooLargeForTheKernel("f") + TooLargeForTheKernel("g"),
     {{"f", "user.big", "old"}, {"f", "user.n", "v"}, {"g", "user.n", "v"}}},
    // tmpfs holds values up to the kernel's limit and refuses a larger one in the same words.
    {"ValueOverTheKernelLimitOnTmpfs",
     {{"f", ""}},
     {{"f", "user.big", "old"}},
     {"-s", "big", kHugeValue, "f"},
     "",
     TooLargeForTheKernel("f"),
     {{"f", "user.big", "old"}},
     "/dev/shm"},
    // A name the kernel refuses for its length says so, for a write and a removal alike.
    {"NameOver255BytesOnSet",
     {{"f", ""}, {"value", "v"}},
     {},
     {"-sd", kKey251, "value", "f"},
     "",
     "xattr: f: user." + kKey251 + ": name is longer than 255 bytes\n",
     {}},
    {"NameOver255BytesOnDelete",
     {{"f", ""}},
     {},
     {"-d", kKey251, "f"},
     "",
     "xattr: f: user." + kKey251 + ": name is longer than 255 bytes\n",
     {}},
    {"MissingTargetStopsNothing",
     {{"f", ""}},
     {},
     {"-s", "n", "v", "nofile", "f"},
     "$D/nofile\n",
     "xattr: $D/nofile: No such file or directory\n",
     {{"f", "user.n", "v"}}},
};

class Change : public testing::TestWithParam<ChangeCase> {};
TEST_P(Change, Run) {
    RunChangeCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Set, Change, testing::ValuesIn(kSetCases), xatest::RowName);
INSTANTIATE_TEST_SUITE_P(KeyLength, Change, testing::ValuesIn(kKeyLengthCases), xatest::RowName);
INSTANTIATE_TEST_SUITE_P(SetData, Change, testing::ValuesIn(kSetDataCases), xatest::RowName);
INSTANTIATE_TEST_SUITE_P(Copy, Change, testing::ValuesIn(kCopyCases), xatest::RowName);
INSTANTIATE_TEST_SUITE_P(Delete, Change, testing::ValuesIn(kDeleteCases), xatest::RowName);
INSTANTIATE_TEST_SUITE_P(NonUTF8Key, Change, testing::ValuesIn(kNonUTF8KeyCases), xatest::RowName);
INSTANTIATE_TEST_SUITE_P(Failure, Change, testing::ValuesIn(kFailureCases), xatest::RowName);

// ---- Refusals that depend on the filesystem or on the user

// ext4 keeps all values of a file in one block and refuses more with ENOSPC.
TEST(Refusal, ValueTheFilesystemCannotHoldKeepsTheOldValue) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::string file = dir.file("f");
    ASSERT_TRUE(xatest::SetXattr(file, "user.v", "old"));
    xatest::RunResult result = xatest::Run(
        XATTR_BIN, {"-s", "v", std::string(5000, 'x'), "-s", "n", "v", "f"}, dir.path());
    if (xatest::GetXattr(file, "user.v") == std::string(5000, 'x')) {
        GTEST_SKIP() << "the filesystem of " << dir.path() << " holds a 5000-byte value";
    }
    EXPECT_EQ(xatest::GetXattr(file, "user.v"), "old");
    EXPECT_EQ(xatest::GetXattr(file, "user.n"), "v");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "xattr: f: user.v: no room for it on this file system (ext4 keeps "
                          "about 4 KB of attributes per file)\n");
    EXPECT_EQ(result.status, 0);
}

// Runs xattr as the unprivileged user nobody, in a folder that user may enter.
class Unprivileged : public testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to switch to an unprivileged user";
        }
        if (access(kSetpriv, X_OK) != 0) {
            GTEST_SKIP() << "no " << kSetpriv;
        }
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
        if (RunAsNobody({}).status != 0) {
            GTEST_SKIP() << "nobody cannot run " << XATTR_BIN;
        }
    }
    xatest::RunResult RunAsNobody(const std::vector<std::string> &arguments) {
        return xatest::Run(XATTR_BIN, arguments, dir_.path(), 20,
                           {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    static constexpr const char *kSetpriv = "/usr/bin/setpriv";
    xatest::TempDir dir_;
};

// Only a privileged user may write trusted. names; the refusal keeps the value and the next
// operation still runs.
TEST_F(Unprivileged, TrustedWriteRefused) {
    std::string file = dir_.file("f");
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    if (!xatest::SetXattr(file, "trusted.note", "old")) {
        GTEST_SKIP() << "the filesystem refuses trusted. attributes";
    }
    xatest::RunResult result = RunAsNobody({"-s", "trusted.note", "new", "-s", "n", "v", "f"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "xattr: f: trusted.note: Operation not permitted\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(xatest::GetXattr(file, "trusted.note"), "old");
    EXPECT_EQ(xatest::GetXattr(file, "user.n"), "v");
}

// A user who may read a file but not write it: the removal is refused and reported.
TEST_F(Unprivileged, RemovalRefused) {
    std::string file = dir_.file("f");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_TRUE(xatest::SetXattr(file, "user.n", "keep"));
    xatest::RunResult result = RunAsNobody({"-d", "n", "-d", "absent", "f"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "xattr: f: user.n: Permission denied\nxattr: f: user.absent: Permission denied\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(xatest::GetXattr(file, "user.n"), "keep");
}

// A file that its user may write but not read: a write-only file of one's own, a folder one may
// search and write but not list. Its writes go through the path calls, as the kernel allows
// them; what reads it is reported once and prints nothing, as for any file it cannot open.
struct UnreadableRow {
    const char *name;
    bool folder;
    bool owned; // by the user who runs xattr; else by root
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::string> arguments; // then the file, "t"
    std::string err;
    std::map<std::string, std::string> after; // its user. attributes, read back as root
};

void PrintTo(const UnreadableRow &row, std::ostream *os) {
    *os << row.name;
}

class UnreadableTarget : public Unprivileged, public testing::WithParamInterface<UnreadableRow> {};

TEST_P(UnreadableTarget, WritesMadeReadsReportedOnce) {
    const UnreadableRow &row = GetParam();
    // What the value file and the copy sources hold, readable by anyone.
    std::string value = dir_.file("val", "data");
    std::string source = dir_.file("src");
    ASSERT_TRUE(xatest::SetXattr(source, "user.c", "copied"));
    ASSERT_EQ(chmod(value.c_str(), 0644), 0);
    ASSERT_EQ(chmod(source.c_str(), 0644), 0);
    std::string target = row.folder ? dir_.folder("t") : dir_.file("t");
    for (const auto &[name, text] : row.before) {
        ASSERT_TRUE(xatest::SetXattr(target, name, text));
    }
    uid_t owner = row.owned ? 65534 : 0;
    ASSERT_EQ(chown(target.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(target.c_str(), row.folder ? 0300 : 0200), 0);
    std::vector<std::string> arguments = row.arguments;
    arguments.push_back("t");
    xatest::RunResult result = RunAsNobody(arguments);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.status, 0);
    std::map<std::string, std::string> after;
    for (const std::string &name : xatest::UserXattrNames(target)) {
        after[name] = xatest::GetXattr(target, name).value_or("(unreadable)");
    }
    EXPECT_EQ(after, row.after);
}

const UnreadableRow kUnreadableRows[] = {
    {"SetOnAWriteOnlyFile", false, true, {}, {"-s", "n", "v"}, "", {{"user.n", "v"}}},
    {"EveryWriteOnAWriteOnlyFile",
     false,
     true,
     {{"user.old", "o"}, {"user.x", "x"}},
     {"-s", "a", "1", "-sd", "b", "val", "-c", "c", "src", "-d", "old"},
     "",
     {{"user.a", "1"}, {"user.b", "data"}, {"user.c", "copied"}, {"user.x", "x"}}},
    {"DeleteAllThenCopyAllOnAWriteOnlyFile",
     false,
     true,
     {{"user.x", "x"}, {"user.y", "y"}},
     {"-da", "-ca", "src"},
     "",
     {{"user.c", "copied"}}},
    {"SetOnAFolderThatCannotBeListed", true, true, {}, {"-s", "n", "v"}, "", {{"user.n", "v"}}},
    // The reads beside the writes: one message for all of them, and no header.
    {"ReadsBesideWritesReportedOnce",
     false,
     true,
     {{"user.k", "old"}},
     {"-g", "k", "-s", "n", "v", "-l", "-ln", "--dump", "-gv", "k"},
     "xattr: t: Permission denied\n",
     {{"user.k", "old"}, {"user.n", "v"}}},
    {"ReadAloneAsEver",
     false,
     true,
     {{"user.k", "old"}},
     {"-g", "k"},
     "xattr: t: Permission denied\n",
     {{"user.k", "old"}}},
    // The kernel decides: another user's write-only file takes no attribute from this one.
    {"WriteTheKernelRefusesIsReported",
     false,
     false,
     {},
     {"-s", "n", "v"},
     "xattr: t: user.n: Permission denied\n",
     {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, UnreadableTarget, testing::ValuesIn(kUnreadableRows),
                         xatest::RowName);

// As root, a key in another namespace is used as typed, never put under user.
TEST(Namespace, TrustedKeyAsTyped) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to write trusted. attributes";
    }
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string file = dir.file("f");
    if (!xatest::SetXattr(file, "trusted.probe", "1")) {
        GTEST_SKIP() << "the filesystem refuses trusted. attributes";
    }
    xatest::RunResult result = xatest::Run(XATTR_BIN, {"-s", "trusted.n", "v", "f"}, dir.path());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(xatest::GetXattr(file, "trusted.n"), "v");
    EXPECT_EQ(xatest::GetXattr(file, "user.trusted.n"), std::nullopt);
}

} // namespace
