// Exact values in and out, end to end on real files: the encodings of get, list, get-value and
// set, the name patterns of list and dump, the forms of the dump, and what delete-all,
// copy-all and restore leave on the files.
#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cli/XACliCase.h"

namespace {

using namespace std::string_literals;
using xatest::CliCase;

// Values that hold a NUL byte carry the `s` suffix: "a\0b"s is three bytes, where the plain
// literal would end at the first NUL when made a string. The encoded outputs can be checked by
// hand: "AB" is bytes 41 42, so 0x4142 in hex and QUI= in base64 after the 0s prefix, and the
// single byte ff gives 0s/w==. In a dump a value with a NUL turns to base64 even without -e, as
// "x\0" becomes 0seAA=. Rows that give no exit status rely on the default, and the missing
// attribute row gives 1 because it passes --strict.
const CliCase kOutputCases[] = {
    {"GetInHex",
     {"f"},
     {{"f", "user.k", "AB"}},
     {"-e", "hex", "-g", "k", "f"},
     "f\n\tuser.k\t0x4142\n",
     ""},
    {"ParseableGetInBase64",
     {"f"},
     {{"f", "user.k", "AB"}},
     {"-gp", "k", "-e", "base64", "f"},
     "f:\nuser.k=0sQUI=\n",
     ""},
    {"EmptyValueShownWhenEncoded",
     {"f"},
     {{"f", "user.k", ""}},
     {"-e", "hex", "-lp", "f"},
     "f:\nuser.k=0x\n",
     ""},
    {"LastEncodingCounts",
     {"f"},
     {{"f", "user.k", "\x01"}},
     {"-e", "base64", "-e", "hex", "-lp", "f"},
     "f:\nuser.k=0x01\n",
     ""},
    {"TextEncodingIsTheDefaultRendering",
     {"f"},
     {{"f", "user.k", "a\0b"s}},
     {"-e", "text", "-lp", "f"},
     "f:\nuser.k=a b\n",
     ""},
    {"UnknownEncodingIsUnusable",
     {"f"},
     {},
     {"-e", "octal", "-l", "f"},
     xatest::XAttrUsage(),
     "xattr: --encoding: octal: not one of text, hex, base64\n"},
    {"GetValueWritesTheBytesAlone",
     {"f"},
     {{"f", "user.k", "a\0\nb\0"s}},
     {"-gv", "k", "f"},
     "a\0\nb\0"s,
     ""},
    {"GetValueOfSeveralFilesInFileOrder",
     {"f", "g"},
     {{"f", "user.k", "one"}, {"g", "user.k", "two"}},
     {"--get-value", "user.k", "f", "g"},
     "onetwo",
     ""},
    {"GetValueEncodedEndsWithANewline",
     {"f"},
     {{"f", "user.k", "\xff"}},
     {"-e", "base64", "-gv", "k", "f"},
     "0s/w==\n",
     ""},
    {"GetValueOfAnEmptyValueWritesNothing",
     {"f"},
     {{"f", "user.k", ""}},
     {"-gv", "k", "f"},
     "",
     ""},
    {"GetValueOfAMissingAttributeIsAFailure",
     {"f"},
     {{"f", "user.other", "x"}},
     {"--strict", "-gv", "k", "f"},
     "",
     "xattr: f: user.k: no such attribute\n",
     1},
    {"MatchFiltersTheListAndItsColumn",
     {"f"},
     {{"f", "user.note", "1"}, {"f", "user.a-much-longer-name", "2"}},
     {"-m", "note*", "-l", "f"},
     "f\n\tuser.note\t1\n",
     ""},
    {"SeveralPatternsQualifiedOrBare",
     {"f"},
     {{"f", "user.ab", "1"}, {"f", "user.cd", "2"}, {"f", "user.ef", "3"}},
     {"-lp", "-m", "user.a*", "-m", "cd", "f"},
     "f:\nuser.ab=1\nuser.cd=2\n",
     "",
     0,
     true},
    {"PatternWithANamespaceMeansTheNameAsListed",
     {"f"},
     {{"f", "user.abc", "1"}, {"f", "user.user.abc", "2"}, {"f", "user.trusted.x", "3"}},
     {"-lp", "-m", "user.a*", "-m", "trusted.*", "f"},
     "f:\nuser.abc=1\n",
     ""},
    {"DumpOfEveryForm",
     {"f"},
     {{"f", "user.text", "say \"hi\" \\"}, {"f", "user.empty", ""}, {"f", "user.nul", "x\0"s}},
     {"--dump", "f"},
     "# file: f\nuser.empty=\"\"\nuser.nul=0seAA=\nuser.text=\"say \\\"hi\\\" \\\\\"\n\n",
     ""},
    // Names in byte order, whatever order they were set in or are listed in.
    {"DumpInByteOrderOfNames",
     {"f"},
     {{"f", "user.\xc3\xa9", "4"},
      {"f", "user.b", "3"},
      {"f", "user.a", "2"},
      {"f", "user.B", "1"}},
     {"--dump", "f"},
     "# file: f\nuser.B=\"1\"\nuser.a=\"2\"\nuser.b=\"3\"\nuser.\xc3\xa9=\"4\"\n\n",
     ""},
    {"DumpEscapesNamesAndPaths",
     {"a=b\nc"},
     {{"a=b\nc", "user.x=y\\", "v"}},
     {"--dump", "a=b\nc"},
     "# file: a=b\\012c\nuser.x\\075y\\134=\"v\"\n\n",
     ""},
    {"DumpInHexFilteredByMatch",
     {"f"},
     {{"f", "user.keep", "A"}, {"f", "user.drop", "B"}},
     {"-e", "hex", "-m", "keep", "--dump", "f"},
     "# file: f\nuser.keep=0x41\n\n",
     ""},
    {"FileWithNothingToDumpHasNoBlock",
     {"f", "g"},
     {{"g", "user.k", "v"}},
     {"--dump", "f", "g"},
     "# file: g\nuser.k=\"v\"\n\n",
     ""},
    {"DumpRunsLastAndOnce",
     {"f"},
     {{"f", "user.k", "v"}},
     {"--dump", "-lp", "--dump", "f"},
     "f:\nuser.k=v\n# file: f\nuser.k=\"v\"\n\n",
     ""},
};

class Values : public testing::TestWithParam<CliCase> {};
TEST_P(Values, Run) {
    xatest::RunCliCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Output, Values, testing::ValuesIn(kOutputCases), xatest::RowName);

// What a command leaves on the files: each file's user. attributes after the run.
using Attributes = std::map<std::string, std::map<std::string, std::string>>;

// Rows fill this struct by position, so a new field belongs at the end with a default, or the
// existing rows would shift or stop compiling. The two input fields have defaults for that reason:
// a row that reads nothing from standard input ends at err.
struct ChangeRow {
    const char *name;
    std::vector<xatest::Attr> before; // the files are made first, then these set
    // A file needs an entry here even when it starts without attributes, such as the destination g
    // of a copy. A file that a row wants missing is simply left out.
    std::vector<std::string> files;
    std::vector<std::string> arguments;
    // The whole set of user. attributes expected on each file named here, not just the changed
    // ones, so attributes that should survive are listed too. An empty inner map demands that the
    // file has none left. Files that are not named here are not checked.
    Attributes after;
    std::string err;
    std::string input = ""; // standard input, for a restore from "-"
    // Standard input made when the row runs, for one too large to copy into every test
    // program's start (GoogleTest copies each row several times while it registers them).
    std::string (*makeInput)() = nullptr;
};

// A dump whose first attribute line is longer than 1 MiB, and a short one after it.
std::string DumpWithALineTooLong() {
    // The long line is 1,048,588 bytes without its newline: 1,048,576 times x, plus 11 for the
    // name, the equals sign and the opening quote, and 1 for the closing quote. It is the second
    // line of the dump, which is where the expected message places it, and user.after on the third
    // line shows that reading picks up again at the next newline.
    return "# file: f\nuser.long=\"" + std::string(size_t{1} << 20, 'x') + "\"\nuser.after=\"1\"\n";
}

// GoogleTest finds this overload through the argument's type and uses it to describe a row;
// without it the row would be shown as raw bytes.
void PrintTo(const ChangeRow &row, std::ostream *os) {
    *os << row.name;
}

// Accepted spellings are traced by the first rows: "0X00fF" gives bytes 00 ff whatever the case of
// prefix and digits, "AAE=" gives 00 01, and "41" needs no prefix to become "A", while "0x4" has
// half a byte and is refused. In the restore rows a dump's octal escapes are undone, so the path
// g\040h names the file "g h", and a bare name such as typed is stored as user.typed. The number
// after "standard input:" counts dump lines from 1, comments and blank lines included.
const ChangeRow kChangeRows[] = {
    {"SetDecodesHex",
     {},
     {"f"},
     {"-e", "hex", "-s", "k", "0X00fF", "f"},
     {{"f", {{"user.k", "\0\xff"s}}}},
     ""},
    {"SetDecodesBase64WithoutPrefix",
     {},
     {"f"},
     {"-e", "base64", "-s", "k", "AAE=", "f"},
     {{"f", {{"user.k", "\0\x01"s}}}},
     ""},
    {"SetTakesTextAsTyped", {}, {"f"}, {"-s", "k", "0x41", "f"}, {{"f", {{"user.k", "0x41"}}}}, ""},
    {"InvalidValueSkipsOnlyItsSet",
     {},
     {"f"},
     {"-e", "hex", "-s", "bad", "0x4", "-s", "good", "41", "f"},
     {{"f", {{"user.good", "A"}}}},
     "xattr: --set: bad: value is not valid hex\n"},
    {"InvalidBase64",
     {},
     {"f"},
     {"-e", "base64", "-s", "bad", "0s!!", "f"},
     {{"f", {}}},
     "xattr: --set: bad: value is not valid base64\n"},
    {"DeleteAllTakesUserNames",
     {{"f", "user.a", "1"}, {"f", "user.b", ""}, {"g", "user.c", "3"}},
     {"f", "g"},
     {"-da", "f", "g"},
     {{"f", {}}, {"g", {}}},
     ""},
    {"DeleteAllFilteredByMatch",
     {{"f", "user.keep", "1"}, {"f", "user.drop", "2"}},
     {"f"},
     {"--delete-all", "-m", "dr*", "f"},
     {{"f", {{"user.keep", "1"}}}},
     ""},
    {"DeleteAllOfANamespaceKeepsTheUserNamesThatSpellIt",
     {{"f", "user.security.x", "1"}, {"f", "user.system.y", "2"}},
     {"f"},
     {"-m", "security.*", "-m", "system.*", "-da", "f"},
     {{"f", {{"user.security.x", "1"}, {"user.system.y", "2"}}}},
     ""},
    {"CopyAllWithExactBytes",
     {{"src", "user.a", "\0\0"s}, {"src", "user.b", ""}, {"g", "user.old", "o"}},
     {"src", "g"},
     {"-ca", "src", "g"},
     {{"src", {{"user.a", "\0\0"s}, {"user.b", ""}}},
      {"g", {{"user.old", "o"}, {"user.a", "\0\0"s}, {"user.b", ""}}}},
     ""},
    {"CopyAllFilteredByMatch",
     {{"src", "user.a", "1"}, {"src", "user.b", "2"}},
     {"src", "g"},
     {"-m", "b", "--copy-all", "src", "g"},
     {{"src", {{"user.a", "1"}, {"user.b", "2"}}}, {"g", {{"user.b", "2"}}}},
     ""},
    {"CopyAllOfAMissingSource",
     {},
     {"g"},
     {"-ca", "/nonexistent/src", "g"},
     {{"g", {}}},
     "xattr: /nonexistent/src: No such file or directory\n"},
    {"RestoreEveryForm",
     {{"f", "user.untouched", "u"}},
     {"f", "g h"},
     {"--restore", "-"},
     {{"f",
       {{"user.untouched", "u"},
        {"user.t", "a\"b\\"},
        {"user.x", "AB"},
        {"user.s", "\0"s},
        {"user.e", ""},
        {"user.bare", "plain"},
        {"user.typed", "k"}}},
      {"g h", {{"user.o", "\n"}}}},
     "",
     "# file: f\nuser.t=\"a\\\"b\\\\\"\nuser.x=0x4142\nuser.s=0sAA==\nuser.e=\"\"\n"
     "user.bare=plain\ntyped=\"k\"\n\n# comment\n# file: g\\040h\nuser.o=\"\\012\"\n"},
    {"RestoreReportsAndGoesOn",
     {},
     {"f"},
     {"--restore", "-"},
     {{"f", {{"user.after", "1"}}}},
     "xattr: standard input:1: attribute line outside a \"# file:\" block\n"
     "xattr: standard input:3: missing: user.a: No such file or directory\n",
     "junk\n# file: missing\nuser.a=\"1\"\n\n# file: f\nuser.after=\"1\"\n"},
    // An indented line is reported and sets nothing (no "user. user.x"); a value that does not
    // decode is reported with the file and the attribute it was for.
    {"RestoreSetsNoNameThatBeginsWithABlank",
     {},
     {"f"},
     {"--restore", "-"},
     {{"f", {{"user.y", "2"}}}},
     "xattr: standard input:2: attribute name begins with a blank\n",
     "# file: f\n user.x=\"1\"\nuser.y=\"2\"\n"},
    {"RestoreNamesTheFileAndNameOfAValueThatDoesNotDecode",
     {},
     {"f"},
     {"--restore", "-"},
     {{"f", {{"user.c", "3"}}}},
     "xattr: standard input:2: f: user.a: value is not valid hex\n"
     "xattr: standard input:3: f: user.b: value is not valid base64\n",
     "# file: f\nuser.a=0x4\nb=0s!!\nuser.c=\"3\"\n"},
    {"RestorePassesOverALineTooLong",
     {},
     {"f"},
     {"--restore", "-"},
     {{"f", {{"user.after", "1"}}}},
     "xattr: standard input:2: line is longer than 1 MiB\n",
     "",
     DumpWithALineTooLong},
};

// GoogleTest builds a new fixture for each row, so each one works in its own folder and no
// attribute left by one row can reach another.
class Changes : public testing::TestWithParam<ChangeRow> {
  protected:
    xatest::TempDir dir_;
};

std::map<std::string, std::string> UserAttributes(const std::string &path) {
    std::map<std::string, std::string> found;
    for (const std::string &name : xatest::UserXattrNames(path)) {
        // A name that is listed but cannot be read back stays in the map under a marker, so the
        // comparison fails visibly instead of the attribute seeming absent.
        found[name] = xatest::GetXattr(path, name).value_or("(unreadable)");
    }
    return found;
}

// Checks standard error, the exit status and the attributes left behind; standard output is not
// compared.
TEST_P(Changes, Run) {
    const ChangeRow &row = GetParam();
    ASSERT_TRUE(dir_.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
    // The files come before the attributes because an attribute can only be set on a file that
    // exists.
    for (const auto &file : row.files) {
        dir_.file(file);
    }
    for (const auto &attr : row.before) {
        ASSERT_TRUE(xatest::SetXattr(dir_ / attr.file, attr.name, attr.value));
    }
    xatest::RunOptions options;
    // Rows name their files relative to this folder, which also keeps the folder's changing path
    // out of the expected messages.
    options.cwd = dir_.path();
    // A row's generator takes precedence over its fixed text, and is called only here, when the
    // row runs.
    options.input = row.makeInput != nullptr ? row.makeInput() : row.input;
    xatest::RunResult result = xatest::Run(XATTR_BIN, row.arguments, options);
    EXPECT_EQ(result.err, row.err);
    // No row passes --strict, so the status is 0 even where messages are expected, as in
    // RestoreReportsAndGoesOn with its two.
    EXPECT_EQ(result.status, 0);
    for (const auto &[file, attributes] : row.after) {
        // Equality of whole maps catches an attribute too many as well as one missing or changed.
        EXPECT_EQ(UserAttributes(dir_ / file), attributes) << file;
    }
}

// The row's name becomes the last part of the test's name, so it must be unique within the table
// and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Files, Changes, testing::ValuesIn(kChangeRows),
                         [](const testing::TestParamInfo<ChangeRow> &info) {
                             return std::string(info.param.name);
                         });

// Without a pattern, delete-all and copy-all leave the system's own names alone; any pattern
// replaces that default. Only root may set trusted. names.
TEST(ValueNamespaces, DeleteAllLeavesOtherNamespacesWithoutAPattern) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can set trusted. attributes";
    }
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::string file = dir.file("f");
    // One name in each namespace on the same file lets a single delete-all show both what it takes
    // and what it leaves.
    ASSERT_TRUE(xatest::SetXattr(file, "trusted.t", "1"));
    ASSERT_TRUE(xatest::SetXattr(file, "user.u", "2"));
    xatest::Run(XATTR_BIN, {"-da", file}, dir.path());
    EXPECT_EQ(xatest::GetXattr(file, "trusted.t"), "1");
    // std::nullopt means that the attribute is absent, which differs from one present with an
    // empty value.
    EXPECT_EQ(xatest::GetXattr(file, "user.u"), std::nullopt);
    std::string copy = dir.file("copy");
    // Only trusted.t is left on the source by now, so this copy has nothing to take by default.
    xatest::Run(XATTR_BIN, {"-ca", file, copy}, dir.path());
    EXPECT_EQ(xatest::GetXattr(copy, "trusted.t"), std::nullopt);
    // The pattern "-" lets trusted.t through, so the same copy now carries it over. This must run
    // before the last delete, which removes the attribute from the source.
    xatest::Run(XATTR_BIN, {"-m", "-", "-ca", file, copy}, dir.path());
    EXPECT_EQ(xatest::GetXattr(copy, "trusted.t"), "1");
    xatest::Run(XATTR_BIN, {"-m", "trusted.*", "-da", file}, dir.path());
    EXPECT_EQ(xatest::GetXattr(file, "trusted.t"), std::nullopt);
}

// A restore under -nd sets the attributes of a link itself, never of the file it points to.
TEST(ValueNamespaces, RestoreActsOnLinksUnderNoDereference) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can set trusted. attributes, the ones a link can hold";
    }
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::string target = dir.file("target");
    // The link's text is relative and is resolved from the link's own folder, so it leads to the
    // target made above.
    ASSERT_EQ(symlink("target", (dir / "link").c_str()), 0);
    xatest::RunOptions options;
    options.cwd = dir.path();
    // The dump names the link by a relative path, which resolves against the working directory set
    // in options.
    options.input = "# file: link\ntrusted.l=\"on link\"\n";
    xatest::RunResult result = xatest::Run(XATTR_BIN, {"-nd", "--restore", "-"}, options);
    EXPECT_EQ(result.err, "");
    char value[32] = {};
    // lgetxattr reads the link itself and returns the value's length: "on link" is 7 bytes, with
    // no ending NUL stored.
    EXPECT_EQ(lgetxattr((dir / "link").c_str(), "trusted.l", value, sizeof value), 7);
    // getxattr follows links and is given the target directly; -1 shows that the restore did not
    // pass through the link.
    EXPECT_EQ(getxattr(target.c_str(), "trusted.l", value, sizeof value), -1);
    // The second run uses another attribute name, so what the first one left on the link cannot be
    // mistaken for its result.
    options.input = "# file: link\ntrusted.f=\"followed\"\n";
    result = xatest::Run(XATTR_BIN, {"--restore", "-"}, options);
    // Without -nd the same dump path reaches the target, which now holds the 8 bytes of
    // "followed".
    EXPECT_EQ(getxattr(target.c_str(), "trusted.f", value, sizeof value), 8);
}

} // namespace
