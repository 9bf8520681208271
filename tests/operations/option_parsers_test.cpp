// The six named option parsers under the parser contract, one table for all: 0 when the first
// argument spells none of the parser's options, -1 when too few arguments follow, otherwise the
// number taken, with the operations appended and what standard error says.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/XACliCase.h"
#include "operations/XAOptionTable.h"
#include "support/XAObjectTestSupport.h"

namespace {

typedef int (*Parser)(XAJobRef job, int count, const char *const arguments[]);

struct ParseCase {
    const char *name;
    Parser parser;
    std::vector<std::string> arguments; // "$D" stands for the fixture's folder
    int result;
    CFIndex appended;
    std::string err; // "$D" likewise, and "$W" for the working directory
};

void PrintTo(const ParseCase &row, std::ostream *os) {
    *os << row.name;
}

const std::string kKey128(128, 'k');
const std::string kKey129(129, 'k');

const ParseCase kParseCases[] = {
    // Only the whole option text, case counting, is the parser's.
    {"SetPrefixIsNotTheOption", XAJobParseSetOption, {"--set=k", "v", "f"}, 0, 0, ""},
    {"SetCaseCounts", XAJobParseSetOption, {"-S", "k", "v"}, 0, 0, ""},
    {"SetDataIsNotSet", XAJobParseSetOption, {"-sd", "k", "v"}, 0, 0, ""},
    {"SetDataPrefix", XAJobParseSetDataOption, {"--set-data=k", "v", "f"}, 0, 0, ""},
    {"CopyAbbreviated", XAJobParseCopyOption, {"--cop", "k", "v"}, 0, 0, ""},
    // Too few arguments: -1 and nothing made.
    {"SetAlone", XAJobParseSetOption, {"-s"}, -1, 0, ""},
    {"SetWithKeyOnly", XAJobParseSetOption, {"--set", "k"}, -1, 0, ""},
    {"SetDataWithKeyOnly", XAJobParseSetDataOption, {"-sd", "k"}, -1, 0, ""},
    {"CopyWithKeyOnly", XAJobParseCopyOption, {"--copy", "k"}, -1, 0, ""},
    // Three arguments taken, whatever follows.
    {"SetTakesThree", XAJobParseSetOption, {"-s", "k", "v", "more"}, 3, 1, ""},
    {"SetEmptyValue", XAJobParseSetOption, {"--set", "k", ""}, 3, 1, ""},
    {"SetInvalidUTF8KeyStillMakesAnOperation", XAJobParseSetOption, {"-s", "\xff", "v"}, 3, 1, ""},
    // The key-length check of "--set", on the key as typed.
    {"SetKey128Passes", XAJobParseSetOption, {"-s", kKey128, "v"}, 3, 1, ""},
    {"SetKey129Refused",
     XAJobParseSetOption,
     {"-s", kKey129, "v"},
     3,
     0,
     "Error: Attribute Key Too Long!\ninvalid key:\t[" + kKey129 +
         "]\nlength:\t[129 characters]\n"},
    {"SetQualifiedKeyCountedAsTyped",
     XAJobParseSetOption,
     {"-s", "user." + std::string(124, 'k'), "v"},
     3,
     0,
     "Error: Attribute Key Too Long!\ninvalid key:\t[user." + std::string(124, 'k') +
         "]\nlength:\t[129 characters]\n"},
    // "--set-data": a value file read while parsing, or a reason on standard error.
    {"SetDataReads", XAJobParseSetDataOption, {"--set-data", "k", "$D/value"}, 3, 1, ""},
    {"SetDataKeyLengthNotChecked", XAJobParseSetDataOption, {"-sd", kKey129, "$D/value"}, 3, 1, ""},
    {"SetDataTooLarge",
     XAJobParseSetDataOption,
     {"-sd", "k", "$D/large"},
     3,
     0,
     "xattr: $D/large: user.k: larger than 4096 bytes\n"},
    // A relative path that names nothing is joined to the working directory $W; an absolute one
    // is kept as typed.
    {"SetDataMissingRelative",
     XAJobParseSetDataOption,
     {"-sd", "k", "xattr-test-missing"},
     3,
     0,
     "xattr: $W/xattr-test-missing: user.k: No such file or directory\n"},
    {"SetDataMissing",
     XAJobParseSetDataOption,
     {"-sd", "k", "$D/missing"},
     3,
     0,
     "xattr: $D/missing: user.k: No such file or directory\n"},
    {"SetDataEmptyPath",
     XAJobParseSetDataOption,
     {"-sd", "k", ""},
     3,
     0,
     "xattr: : user.k: empty path\n"},
    // "--copy": the source's value for the key, taken in the user namespace.
    {"CopyReads", XAJobParseCopyOption, {"-c", "k", "$D/value"}, 3, 1, ""},
    {"CopyQualifiedKey", XAJobParseCopyOption, {"--copy", "user.k", "$D/value"}, 3, 1, ""},
    {"CopyMissingKey",
     XAJobParseCopyOption,
     {"-c", "other", "$D/value"},
     3,
     0,
     "xattr: $D/value: user.other: no such attribute\n"},
    {"CopyMissingSource",
     XAJobParseCopyOption,
     {"-c", "k", "$D/missing"},
     3,
     0,
     "xattr: $D/missing: user.k: No such file or directory\n"},
    {"CopyEmptyPath", XAJobParseCopyOption, {"-c", "k", ""}, 3, 0, "xattr: : user.k: empty path\n"},
    // "--delete": the key alone.
    {"Delete", XAJobParseDeleteOption, {"--delete", "k"}, 2, 1, ""},
    {"DeleteShortD", XAJobParseDeleteOption, {"-d", "k", "f"}, 2, 1, ""},
    {"DeleteShortRm", XAJobParseDeleteOption, {"-rm", "k"}, 2, 1, ""},
    {"DeleteInvalidUTF8KeyStillMakesAnOperation", XAJobParseDeleteOption, {"-d", "\xff"}, 2, 1, ""},
    {"DeleteAlone", XAJobParseDeleteOption, {"-rm"}, -1, 0, ""},
    {"DeleteAbbreviated", XAJobParseDeleteOption, {"--del", "k"}, 0, 0, ""},
    {"DeleteValueAttached", XAJobParseDeleteOption, {"-d=k", "f"}, 0, 0, ""},
    {"DeleteCaseCounts", XAJobParseDeleteOption, {"-D", "k"}, 0, 0, ""},
    {"GetIsNotDelete", XAJobParseDeleteOption, {"-g", "k"}, 0, 0, ""},
    // "--get" and "--list" with their parseable forms: the key alone, or nothing; a list option
    // stores the job's one list operation in place of appending one.
    {"Get", XAJobParseGetOption, {"--get", "k"}, 2, 1, ""},
    {"GetParseable", XAJobParseGetOption, {"-gp", "k", "f"}, 2, 1, ""},
    {"GetAlone", XAJobParseGetOption, {"-g"}, -1, 0, ""},
    {"ListIsNotGet", XAJobParseGetOption, {"-l", "f"}, 0, 0, ""},
    {"List", XAJobParseListOption, {"--list", "f"}, 1, 0, ""},
    {"ListParseable", XAJobParseListOption, {"-lp"}, 1, 0, ""},
    {"ListAbbreviated", XAJobParseListOption, {"--lis", "f"}, 0, 0, ""},
};

bool UsesTheFolder(const ParseCase &row) {
    for (const auto &argument : row.arguments) {
        if (argument.find("$D") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A folder with a value file (user.k "copied" on it) and a file over the 4096-byte limit, made
// for the rows that name them.
class Parse : public testing::TestWithParam<ParseCase> {
  protected:
    void SetUp() override {
        xatest::RegisterClassesOnce();
        ASSERT_TRUE(dir_.ok());
        if (!UsesTheFolder(GetParam())) {
            return;
        }
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        std::string value = dir_.file("value", "v");
        ASSERT_TRUE(xatest::SetXattr(value, "user.k", "copied"));
        dir_.file("large", std::string(4097, 'x'));
    }
    xatest::TempDir dir_;
};

TEST_P(Parse, Contract) {
    const ParseCase &row = GetParam();
    std::vector<std::string> words;
    for (const auto &argument : row.arguments) {
        words.push_back(xatest::Expand(argument, dir_.path()));
    }
    xatest::ParseOutcome parsed = xatest::ParseInFreshJob(row.parser, words);
    EXPECT_EQ(parsed.result, row.result);
    EXPECT_EQ(parsed.operations, row.appended);
    std::string expected = xatest::Expand(row.err, dir_.path());
    for (size_t at = expected.find("$W"); at != std::string::npos; at = expected.find("$W")) {
        expected.replace(at, 2, std::filesystem::current_path().string());
    }
    EXPECT_EQ(parsed.messages, expected);
    EXPECT_EQ(parsed.listOperation, row.parser == XAJobParseListOption && row.result > 0);
}

INSTANTIATE_TEST_SUITE_P(Options, Parse, testing::ValuesIn(kParseCases), xatest::RowName);

} // namespace
