// The get and list operations on real files: both layouts, alignment and value rendering.
#include "cli/XACliCase.h"

using xatest::CliCase;

namespace {

using namespace std::string_literals;

const CliCase kGetCases[] = {
    {"HumanGet",
     {"f"},
     {{"f", "user.note", "hello"}},
     {"-g", "note", "f"},
     "f\n\tuser.note\thello\n",
     ""},
    {"LongGetOption",
     {"f"},
     {{"f", "user.note", "hello"}},
     {"--get", "note", "f"},
     "f\n\tuser.note\thello\n",
     ""},
    {"ParseableGet",
     {"f"},
     {{"f", "user.note", "hello"}},
     {"-gp", "note", "f"},
     "f:\nuser.note=hello\n",
     ""},
    {"LongParseableGet",
     {"f"},
     {{"f", "user.note", "hello"}},
     {"--get-parseable", "note", "f"},
     "f:\nuser.note=hello\n",
     ""},
    {"QualifiedKeyAsTyped",
     {"f"},
     {{"f", "user.note", "hello"}},
     {"-g", "user.note", "f"},
     "f\n\tuser.note\thello\n",
     ""},
    // The whole name must match: user.notebook is not user.note.
    {"NameThatExtendsTheKeyIsNotPrinted",
     {"f"},
     {{"f", "user.note", "hello"}, {"f", "user.notebook", "other"}},
     {"-g", "note", "f"},
     "f\n\tuser.note\thello\n",
     ""},
    {"KeyThatExtendsTheNameFindsNothing",
     {"f"},
     {{"f", "user.note", "hello"}},
     {"-g", "notebook", "f"},
     "f\n",
     ""},
    {"KeyCaseCounts", {"f"}, {{"f", "user.note", "hello"}}, {"-g", "Note", "f"}, "f\n", ""},
    {"MissingKeyPrintsHeaderOnly",
     {"f"},
     {{"f", "user.other", "x"}},
     {"-g", "note", "f"},
     "f\n",
     ""},
    {"FileWithoutAttributes", {"f"}, {}, {"-g", "note", "f"}, "f\n", ""},
    {"EmptyValueIsNotShown", {"f"}, {{"f", "user.e", ""}}, {"-g", "e", "f"}, "f\n", ""},
    {"InvalidUTF8KeyPrintsNothing", {"f"}, {{"f", "user.a", "1"}}, {"-g", "\xff", "f"}, "", ""},
    {"NonASCIIName",
     {"f"},
     {{"f", "user.caf\xc3\xa9", "cr\xc3\xa8me"}},
     {"-g", "caf\xc3\xa9", "f"},
     "f\n\tuser.caf\xc3\xa9\tcr\xc3\xa8me\n",
     ""},
    {"TwoGetsPrintHeaderTwice",
     {"f"},
     {{"f", "user.a", "1"}, {"f", "user.b", "2"}},
     {"-g", "a", "-g", "b", "f"},
     "f\n\tuser.a\t1\nf\n\tuser.b\t2\n",
     ""},
};

// Value rendering, seen through a get of user.v.
const CliCase kValueCases[] = {
    {"TrailingNulIsOneSpace",
     {"f"},
     {{"f", "user.v", "text\0"s}},
     {"-g", "v", "f"},
     "f\n\tuser.v\ttext \n",
     ""},
    {"NulRunIsOneSpace",
     {"f"},
     {{"f", "user.v", "a\0\0b"s}},
     {"-g", "v", "f"},
     "f\n\tuser.v\ta b\n",
     ""},
    {"LeadingNulsAreOneSpace",
     {"f"},
     {{"f", "user.v", "\0\0ab"s}},
     {"-g", "v", "f"},
     "f\n\tuser.v\t ab\n",
     ""},
    {"OnlyNulsAreAByteList",
     {"f"},
     {{"f", "user.v", "\0\0"s}},
     {"-g", "v", "f"},
     "f\n\tuser.v\t<0000, 0000>\n",
     ""},
    {"OneNulIsAByteList",
     {"f"},
     {{"f", "user.v", "\0"s}},
     {"-g", "v", "f"},
     "f\n\tuser.v\t<0000>\n",
     ""},
    {"ByteFFMakesAByteList",
     {"f"},
     {{"f", "user.v", "\xff\0A"s}},
     {"-g", "v", "f"},
     "f\n\tuser.v\t<0xff, 0000, 0x41>\n",
     ""},
    {"ByteC0AmongText",
     {"f"},
     {{"f", "user.v", "ab\xc0"}},
     {"-gp", "v", "f"},
     "f:\nuser.v=<0x61, 0x62, 0xc0>\n",
     ""},
    {"ByteC1F5",
     {"f"},
     {{"f", "user.v", "\xc1\xf5"}},
     {"-gp", "v", "f"},
     "f:\nuser.v=<0xc1, 0xf5>\n",
     ""},
    {"LoneContinuationByteIsRaw",
     {"f"},
     {{"f", "user.v", "a\x80"}},
     {"-gp", "v", "f"},
     "f:\nuser.v=a\x80\n",
     ""},
    {"ControlCharactersAreRaw",
     {"f"},
     {{"f", "user.v", "a\tb\n"}},
     {"-gp", "v", "f"},
     "f:\nuser.v=a\tb\n\n",
     ""},
};

const CliCase kListCases[] = {
    {"ListNoAttributes", {"f"}, {}, {"-l", "f"}, "f\n", ""},
    {"ParseableListNoAttributes", {"f"}, {}, {"-lp", "f"}, "f:\n", ""},
    {"ListOne",
     {"f"},
     {{"f", "user.note", "hello"}},
     {"--list", "f"},
     "f\n\tuser.note\thello\n",
     ""},
    {"NamesRightAligned",
     {"f"},
     {{"f", "user.a", "1"}, {"f", "user.abc", "3"}},
     {"-l", "f"},
     "f\n\t  user.a\t1\n\tuser.abc\t3\n",
     "",
     0,
     true},
    {"EmptyValueCountsTowardsWidth",
     {"f"},
     {{"f", "user.a", "x"}, {"f", "user.abcdef", ""}},
     {"-l", "f"},
     "f\n\t     user.a\tx\n",
     ""},
    {"ParseableList",
     {"f"},
     {{"f", "user.a", "1"}, {"f", "user.abc", "\xff"}},
     {"--list-parseable", "f"},
     "f:\nuser.a=1\nuser.abc=<0xff>\n",
     "",
     0,
     true},
    {"ListTwoFiles",
     {"f", "g"},
     {{"f", "user.a", "1"}, {"g", "user.b", "2"}},
     {"-lp", "f", "g"},
     "f:\nuser.a=1\ng:\nuser.b=2\n",
     ""},
};

class Get : public testing::TestWithParam<CliCase> {};
TEST_P(Get, Run) {
    xatest::RunCliCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Xattr, Get, testing::ValuesIn(kGetCases), xatest::CaseName);

class Value : public testing::TestWithParam<CliCase> {};
TEST_P(Value, Run) {
    xatest::RunCliCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Xattr, Value, testing::ValuesIn(kValueCases), xatest::CaseName);

class List : public testing::TestWithParam<CliCase> {};
TEST_P(List, Run) {
    xatest::RunCliCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Xattr, List, testing::ValuesIn(kListCases), xatest::CaseName);

// A path that is not UTF-8 cannot be given as an existing file (the file rule refuses it), so
// the header is always printed; a non-ASCII path converts in full.
TEST(GetPath, NonASCIIPathPrintedInFull) {
    xatest::RunCliCase({"NonASCIIPath",
                        {"d\xc3\xa9j\xc3\xa0"},
                        {{"d\xc3\xa9j\xc3\xa0", "user.a", "1"}},
                        {"-g", "a", "d\xc3\xa9j\xc3\xa0"},
                        "d\xc3\xa9j\xc3\xa0\n\tuser.a\t1\n",
                        ""});
}

} // namespace
