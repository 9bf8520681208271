// The get and list operations on real files: both layouts, alignment and value rendering.
#include "cli/XACliCase.h"

using xatest::CliCase;

namespace {

using namespace std::string_literals;

// Each row gives its name, the files to make, the attributes to put on them, the arguments, and
// the expected output and error text. The two layouts differ throughout: -g prints the path, then
// a tab, name, tab and value, while -gp prints the path with a colon, then name=value. A key typed
// as note finds user.note, and one typed with user. is taken as it stands. A get that finds
// nothing still prints the file's header and leaves the error text empty, so a missing key, an
// empty value and a key that is not UTF-8 look alike here.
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
    {"NonUTF8KeyTheFileLacks", {"f"}, {{"f", "user.a", "1"}}, {"-g", "\xff", "f"}, "f\n", ""},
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
    // The edges of the byte test: 0xf4 may lead a sequence, 0xf5 never; U+10FFFF, the last
    // code point, is text, and so is the sequence past it, since each byte is judged alone.
    {"LeadF4IsRaw", {"f"}, {{"f", "user.v", "a\xf4"}}, {"-gp", "v", "f"}, "f:\nuser.v=a\xf4\n", ""},
    {"LeadF5MakesAByteList",
     {"f"},
     {{"f", "user.v", "a\xf5"}},
     {"-gp", "v", "f"},
     "f:\nuser.v=<0x61, 0xf5>\n",
     ""},
    {"LastCodePointIsText",
     {"f"},
     {{"f", "user.v", "\xf4\x8f\xbf\xbf"}},
     {"-gp", "v", "f"},
     "f:\nuser.v=\xf4\x8f\xbf\xbf\n",
     ""},
    {"PastLastCodePointIsRaw",
     {"f"},
     {{"f", "user.v", "\xf4\x90\x80\x80"}},
     {"-gp", "v", "f"},
     "f:\nuser.v=\xf4\x90\x80\x80\n",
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

// The plain layout pads names on the left to the longest name of the file, and the parseable one
// does not pad. With user.a (6 bytes) and user.abc (8), the shorter gets two spaces after the tab.
// The width is taken over names that print no line too: user.abcdef has an empty value and is not
// shown, yet its 11 bytes push user.a five spaces to the right. A change that drops empty values
// before measuring would break that row.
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

// The names alone: the list's header, then a tab and each name, empty-valued ones too.
const CliCase kListNamesCases[] = {
    {"NamesOfEveryValue",
     {"f"},
     {{"f", "user.a", "1"}, {"f", "user.empty", ""}, {"f", "user.bin", "\xff\0"s}},
     {"--list-names", "f"},
     "f\n\tuser.a\n\tuser.bin\n\tuser.empty\n",
     "",
     0,
     true},
    {"NamesOfAFileWithoutAttributes", {"f"}, {}, {"-ln", "f"}, "f\n", ""},
    {"NamesFilteredByMatch",
     {"f"},
     {{"f", "user.keep", "1"}, {"f", "user.drop", "2"}},
     {"-ln", "-m", "k*", "f"},
     "f\n\tuser.keep\n",
     ""},
    // Once on each file however often given: after the list, before the dump.
    {"NamesAfterTheListBeforeTheDump",
     {"f", "g"},
     {{"f", "user.k", "v"}, {"g", "user.n", "w"}},
     {"--dump", "-ln", "-lp", "-g", "k", "-ln", "f", "g"},
     "f\n\tuser.k\tv\nf:\nuser.k=v\nf\n\tuser.k\n# file: f\nuser.k=\"v\"\n\n"
     "g\ng:\nuser.n=w\ng\n\tuser.n\n# file: g\nuser.n=\"w\"\n\n",
     ""},
    {"NamesOfAMissingFileEchoed",
     {},
     {},
     {"-ln", "gone"},
     "$D/gone\n",
     "xattr: $D/gone: No such file or directory\n"},
};

// One fixture serves all four tables and holds no state of its own: what a test needs comes from
// its row, so a new case is a new row and needs no new code. Each table is registered below under
// its own prefix, which keeps the groups apart in test names and filters.
class GetList : public testing::TestWithParam<CliCase> {};
TEST_P(GetList, Run) {
    xatest::RunCliCase(GetParam());
}
// The prefixes must differ, since all four instantiate the same suite. Within one table the
// generated names must be unique and made of letters, digits and underscores, or gtest aborts when
// it registers the tests.
INSTANTIATE_TEST_SUITE_P(Get, GetList, testing::ValuesIn(kGetCases), xatest::RowName);
INSTANTIATE_TEST_SUITE_P(Value, GetList, testing::ValuesIn(kValueCases), xatest::RowName);
INSTANTIATE_TEST_SUITE_P(List, GetList, testing::ValuesIn(kListCases), xatest::RowName);
// This prefix does not clash with the plain ListNames suite below, because gtest calls this one
// ListNames/GetList.
INSTANTIATE_TEST_SUITE_P(ListNames, GetList, testing::ValuesIn(kListNamesCases), xatest::RowName);

// The names come in the order the system lists them, as the list's do.
TEST(ListNames, InListedOrder) {
    xatest::TempDir dir;
    // An assertion, not an expectation: every later step writes into this folder or runs in it.
    ASSERT_TRUE(dir.ok());
    // This has to come before the first SetXattr, whose assertion would otherwise report a
    // filesystem without user. attributes as a failure.
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::string file = dir.file("f");
    // The names are set in neither ascending nor descending order, so a tool that sorted them
    // itself would be caught wherever the system's own order is not alphabetical.
    for (const char *name : {"user.z", "user.m", "user.a", "user.q", "user.b"}) {
        // Empty values are enough because only names are printed; with -l these attributes would
        // give no lines at all.
        ASSERT_TRUE(xatest::SetXattr(file, name, ""));
    }
    std::string expected = "f\n";
    // The order is asked of the system, not written down, since it is the filesystem's choice. It
    // is read after the last name is set, and the file is not changed again before the run, so
    // both readings see the same list.
    for (const std::string &name : xatest::ListedNames(file)) {
        expected += "\t" + name + "\n";
    }
    // The file is named as f, relative to the folder, because the header repeats the path as
    // typed; passing the full path would not match the expected first line.
    xatest::RunResult result = xatest::Run(XATTR_BIN, {"-ln", "f"}, dir.path());
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
}

// A path that is not UTF-8 cannot be given as an existing file (the file rule refuses it), so
// the header is always printed; a non-ASCII path converts in full.
TEST(GetPath, NonASCIIPathPrintedInFull) {
    // The name has four characters in six bytes, as each accented letter takes two. Code that took
    // the character count for a byte length would stop after four bytes and lose the last letter
    // from the header. The row is built in place and passed straight to the runner, with no
    // fixture. In the literals a hex escape runs on for as long as hex digits follow, so \xa9 ends
    // properly only because j is not one; a name with a letter from a to f there would need a
    // split literal.
    xatest::RunCliCase({"NonASCIIPath",
                        {"d\xc3\xa9j\xc3\xa0"},
                        {{"d\xc3\xa9j\xc3\xa0", "user.a", "1"}},
                        {"-g", "a", "d\xc3\xa9j\xc3\xa0"},
                        "d\xc3\xa9j\xc3\xa0\n\tuser.a\t1\n",
                        ""});
}

} // namespace
