// Parsing reports into trees: which lines are entries, how keys and values are cut, and where
// each node lands.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ostream>
#include <string>

#include "IdbitsTestSupport.h"
#include "ReportParse.h"

namespace {

// --- Entry lines -------------------------------------------------------------------------

struct EntryRow {
    const char *name;
    const char *line;
    bool entry;
};

// Rows print as their name in test names and failure messages.
void PrintTo(const EntryRow &row, std::ostream *os) {
    *os << row.name;
}

const EntryRow kEntryRows[] = {
    {"KeyAndValue", "Model: X\n", true},
    {"IndentedKey", "    BSD Name: disk0\n", true},
    {"ColonOnly", ":", true},
    {"IndentedColon", " \t:\n", true},
    {"Empty", "", false},
    {"NewlineOnly", "\n", false},
    {"BlanksOnly", "  \t \r\n", false},
    {"NoColon", "    Volumes\n", false},
    {"CarriageReturnOnly", "\r\n", false},
};

class EntryLine : public testing::TestWithParam<EntryRow> {};

TEST_P(EntryLine, IsEntryWhenAColonFollowsTheIndent) {
    EXPECT_EQ(ReportLineIsEntry(GetParam().line), GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(Lines, EntryLine, testing::ValuesIn(kEntryRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EntryLine, NullLineIsNoEntry) {
    EXPECT_FALSE(ReportLineIsEntry(nullptr));
}

// --- Lower-casing ------------------------------------------------------------------------

TEST(ReportCopyLowercase, ChangesOnlyCapitalLettersWhateverTheLocale) {
    // A locale with other letters must not change bytes above 0x7f or other symbols.
    const char *previous = setlocale(LC_ALL, "");
    std::string saved = previous != nullptr ? previous : "C";
    char *copy = ReportCopyLowercase("BSD Name: AZ az@[`{\xc4\xd6\xff");
    setlocale(LC_ALL, saved.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "bsd name: az az@[`{\xc4\xd6\xff");
    free(copy);
    EXPECT_EQ(ReportCopyLowercase(nullptr), nullptr);
}

// --- Tree shapes -------------------------------------------------------------------------

struct ShapeRow {
    const char *name;
    const char *report;
    const char *tree; // DumpTree of the result
};

// Rows print as their name in test names and failure messages.
void PrintTo(const ShapeRow &row, std::ostream *os) {
    *os << row.name;
}

const ShapeRow kShapeRows[] = {
    // Deeper, shallower and in-between indents: the climb stops at the first node whose indent
    // is not greater, and an in-between indent becomes a further child of that node.
    {"IndentsDeeperThenBetween",
     "A: 0\n    B: 4\n        C: 8\n            D: 12\n      E: 6\n      F: 6\n        G: 8\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [A] [0]\n    4 [B] [4]\n      8 [C] [8]\n"
     "        12 [D] [12]\n      6 [E] [6]\n      6 [F] [6]\n        8 [G] [8]\n"},
    {"TwoSections", "A: 1\n    B: 2\n    C: 3\nD: 4\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [A] [1]\n    4 [B] [2]\n    4 [C] [3]\n"
     "  0 [D] [4]\n"},
    {"BackToTopLevelFromDeep", "A:\n  B:\n    C:\nD:\n  E:\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [A] []\n    2 [B] []\n      4 [C] []\n"
     "  0 [D] []\n    2 [E] []\n"},
    // Neither blank nor colon-less lines count, wherever they are, even unindented ones.
    {"BlankAndColonlessLinesIgnored",
     "\nA: 1\n\n    B: 2\nplain text\n        \n    C: 3\n  no colon here\n        D: 4\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [A] [1]\n    4 [B] [2]\n    4 [C] [3]\n"
     "      8 [D] [4]\n"},
    {"TabCountsAsOneCharacter", "A:\n\tB: 1\n C: 2\n\t\tD: 3\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [A] []\n    1 [B] [1]\n    1 [C] [2]\n"
     "      2 [D] [3]\n"},
    {"VerticalTabAndFormFeedAreIndent", "A:\n\v\fB: 1\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [A] []\n    2 [B] [1]\n"},
    // 0xa0 (a non-breaking space in Latin-1) is not whitespace: no indent, part of the key.
    {"HighByteIsNotWhitespace", "\xa0K: v\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [\xa0K] [v]\n"},
    {"SeveralColonsStayInValue", "Time: 12:30:45\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [Time] [12:30:45]\n"},
    {"SpaceBeforeColonStaysInKey", "Key : v\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [Key ] [v]\n"},
    {"EndsAtColonGivesEmptyValue", "Key:\n", "0 [root] [root]\n  0 [top] [top]\n  0 [Key] []\n"},
    {"ColonFirstGivesEmptyKey", "A:\n   : v\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [A] []\n    3 [] [v]\n"},
    // All whitespace after the colon goes, none at the end of the line.
    {"WhitespaceAfterColonSkipped", "K:\t  v w \t\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [K] [v w \\t]\n"},
    {"CarriageReturnsStayInValues", "A: 1\r\n  B: two\r\n  C:\r\n",
     "0 [root] [root]\n  0 [top] [top]\n  0 [A] [1\\r]\n    2 [B] [two\\r]\n    2 [C] []\n"},
    {"LastLineWithoutNewline", "A:\n  B: v",
     "0 [root] [root]\n  0 [top] [top]\n  0 [A] []\n    2 [B] [v]\n"},
    // Indented lines before the first unindented one hang below the top node.
    {"FirstLineIndented", "    A: 1\n      B: 2\n    C: 3\nD: 4\n  E: 5\n",
     "0 [root] [root]\n  0 [top] [top]\n    4 [A] [1]\n      6 [B] [2]\n    4 [C] [3]\n"
     "  0 [D] [4]\n    2 [E] [5]\n"},
    {"EmptyReport", "", "0 [root] [root]\n  0 [top] [top]\n"},
    {"NoEntryLines", "\n  \nplain\n", "0 [root] [root]\n  0 [top] [top]\n"},
};

class TreeShape : public testing::TestWithParam<ShapeRow> {};

TEST_P(TreeShape, MatchesTheIndentation) {
    ReportNode *root = ParseText(GetParam().report);
    EXPECT_EQ(DumpTree(root), GetParam().tree);
    ReportFreeTree(root);
}

INSTANTIATE_TEST_SUITE_P(Reports, TreeShape, testing::ValuesIn(kShapeRows),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Long lines --------------------------------------------------------------------------

TEST(LongLine, ArrivesInPiecesOf255Characters) {
    // 300 characters: the first piece holds 255 of them; the other 45 become a node of their
    // own (a new section) when they hold a colon, and are dropped when not.
    std::string head = "Key: " + std::string(250, 'a');
    std::string withColon = head + std::string(20, 'b') + "X:" + std::string(23, 'c') + "\n";
    std::string withoutColon = head + std::string(45, 'b') + "\n";
    ASSERT_EQ(withColon.size(), 301U); // with its newline

    ReportNode *root = ParseText(withColon);
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n  0 [Key] [" +
                                  std::string(250, 'a') + "]\n  0 [" + std::string(20, 'b') +
                                  "X] [" + std::string(23, 'c') + "]\n");
    ReportFreeTree(root);

    root = ParseText(withoutColon + "  Next: 1\n");
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n  0 [Key] [" +
                                  std::string(250, 'a') + "]\n    2 [Next] [1]\n");
    ReportFreeTree(root);
}

TEST(LongLine, ExactlyFullLineLeavesOnlyItsNewline) {
    std::string line = "K: " + std::string(252, 'v');
    ASSERT_EQ(line.size(), 255U);
    ReportNode *root = ParseText(line + "\n  C: 1\n");
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n  0 [K] [" +
                                  std::string(252, 'v') + "]\n    2 [C] [1]\n");
    ReportFreeTree(root);
}

// --- Streams -----------------------------------------------------------------------------

TEST(ReportParse, LeavesTheStreamOpenAtItsEnd) {
    char text[] = "A: 1\n";
    FILE *stream = fmemopen(text, sizeof text - 1, "r");
    ReportNode *root = ReportCreateTree();
    ReportParse(stream, ReportTopNode(root));
    EXPECT_EQ(ftell(stream), 5L);
    EXPECT_NE(feof(stream), 0);
    EXPECT_EQ(fclose(stream), 0);
    ReportFreeTree(root);
}

TEST(ReportParse, FailedReadEndsLikeTheEnd) {
    // A directory opens for reading but every read fails.
    FILE *stream = fopen("/", "r");
    ASSERT_NE(stream, nullptr);
    ReportNode *root = ReportCreateTree();
    ReportParse(stream, ReportTopNode(root));
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n");
    fclose(stream);
    ReportFreeTree(root);
}

// The companion says how reading ended: the directory's read fails with its reason, while the
// end of a stream is no error.
TEST(ReportParseLines, SaysWhichReadFailed) {
    FILE *stream = fopen("/", "r");
    ASSERT_NE(stream, nullptr);
    ReportNode *root = ReportCreateTree();
    ReportParseOutcome outcome =
        ReportParseLines(stream, ReportTopNode(root), ReportLines::InPieces);
    EXPECT_EQ(outcome.readError, EISDIR);
    EXPECT_FALSE(outcome.outOfMemory);
    fclose(stream);
    char text[] = "A: 1\n";
    stream = fmemopen(text, sizeof text - 1, "r");
    outcome = ReportParseLines(stream, ReportTopNode(root), ReportLines::InPieces);
    EXPECT_EQ(outcome.readError, 0);
    fclose(stream);
    ReportFreeTree(root);
}

// Whole lines are never cut: a colon far along stays in the value.
TEST(ReportParseLines, WholeLinesHoweverLong) {
    std::string value = std::string(300, 'a') + ":" + std::string(5000, 'b');
    std::string text = "Key: " + value + "\n  Next: 1";
    FILE *stream = fmemopen(text.data(), text.size(), "r");
    ReportNode *root = ReportCreateTree();
    ReportParseOutcome outcome = ReportParseLines(stream, ReportTopNode(root), ReportLines::Whole);
    fclose(stream);
    EXPECT_EQ(outcome.readError, 0);
    EXPECT_FALSE(outcome.outOfMemory);
    EXPECT_EQ(DumpTree(root),
              "0 [root] [root]\n  0 [top] [top]\n  0 [Key] [" + value + "]\n    2 [Next] [1]\n");
    ReportFreeTree(root);
}

TEST(ReportParse, StartsFromTheNodeGiven) {
    ReportNode *root = ParseText("A: 1\n    B: 2\n");
    ReportNode *b = FindNode(root, "B", "2");
    char text[] = "    C: 3\n  D: 4\n";
    FILE *stream = fmemopen(text, sizeof text - 1, "r");
    ReportParse(stream, b);
    fclose(stream);
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n  0 [A] [1]\n    4 [B] [2]\n"
                              "    4 [C] [3]\n    2 [D] [4]\n");
    ReportFreeTree(root);
}

TEST(ReportParse, NullStreamOrStartChangesNothing) {
    ReportNode *root = ReportCreateTree();
    ReportParse(nullptr, ReportTopNode(root));
    char text[] = "A: 1\n";
    FILE *stream = fmemopen(text, sizeof text - 1, "r");
    ReportParse(stream, nullptr);
    fclose(stream);
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n");
    ReportFreeTree(root);
}

TEST(ReportCreateTree, RootHoldsOnlyTheTopNode) {
    ReportNode *root = ReportCreateTree();
    ASSERT_NE(root, nullptr);
    ReportNode *top = ReportTopNode(root);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->lastChild, top);
    EXPECT_EQ(top->parent, root);
    EXPECT_EQ(top->nextSibling, nullptr);
    EXPECT_EQ(top->firstChild, nullptr);
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n");
    ReportFreeTree(root);
    ReportFreeTree(nullptr);
    ReportFreeSubtree(nullptr);
}

} // namespace
