// Running out of memory while building or searching a tree: whatever cannot be made is left
// out, and nothing crashes or leaks (the sanitizer build checks the leaks).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "IdbitsSerial.h"
#include "IdbitsTestSupport.h"
#include "ReportParse.h"
#include "ReportSearch.h"
#include "XAFaultMalloc.h"

namespace {

// Fails the allocations chosen by the test, through the failing allocator this test program is
// linked with.
class ShortOfMemory : public testing::Test {
  protected:
    void TearDown() override { XAFaultFailAllocations(0, 0); }

    // Fails allocations first..last-1, counted from 0 now; a negative first fails none.
    static void failAllocations(long first, long last) {
        XAFaultFailAllocations(first >= 0 ? first + 1 : 0, last - first);
    }
};

// A tree made by hand (CreateTreeByHand) takes six allocations, and each line parsed into it
// three, in this order: the node, its key, its value. A tree of ReportCreateTree takes one, and
// its lines come from blocks of its arena: the first line costs the first block and the list of
// blocks, later lines nothing until a block is full.
constexpr long kTreeAllocations = 1;

TEST_F(ShortOfMemory, NodeThatCannotBeMadeIsLeftOut) {
    ReportNode *root = CreateTreeByHand();
    ASSERT_NE(root, nullptr);
    failAllocations(3, 4); // the second line's node
    char text[] = "A: 1\n  B: 2\n    C: 3\n  D: 4\n";
    FILE *stream = fmemopen(text, sizeof text - 1, "r");
    ReportParse(stream, ReportTopNode(root));
    fclose(stream);
    // C is placed against A, the current node when B was dropped.
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n  0 [A] [1]\n    4 [C] [3]\n"
                              "    2 [D] [4]\n");
    ReportFreeTree(root);
}

// In a tree of ReportCreateTree a line is left out when no block can be had for it, and the
// next line tries again.
TEST_F(ShortOfMemory, LineWithoutRoomInTheArenaIsLeftOut) {
    struct Case {
        long first, last; // counted from the first line's first allocation
        const char *tree;
    };
    const Case cases[] = {
        {0, 1, "0 [root] [root]\n  0 [top] [top]\n    2 [B] [2]\n      4 [C] [3]\n    2 [D] [4]\n"},
        {1, 2, "0 [root] [root]\n  0 [top] [top]\n    2 [B] [2]\n      4 [C] [3]\n    2 [D] [4]\n"},
        {0, 3, "0 [root] [root]\n  0 [top] [top]\n    2 [D] [4]\n"},
    };
    for (const Case &c : cases) {
        ReportNode *root = ReportCreateTree();
        ASSERT_NE(root, nullptr);
        failAllocations(c.first, c.last);
        char text[] = "A: 1\n  B: 2\n    C: 3\n  D: 4\n";
        FILE *stream = fmemopen(text, sizeof text - 1, "r");
        ReportParseOutcome outcome =
            ReportParseLines(stream, ReportTopNode(root), ReportLines::InPieces);
        fclose(stream);
        failAllocations(-1, -1);
        EXPECT_TRUE(outcome.outOfMemory) << c.first;
        EXPECT_EQ(DumpTree(root), c.tree) << c.first;
        ReportFreeTree(root);
    }
}

// A block that fills up is followed by a new one; when that cannot be had, only the line that
// needed it is lost.
TEST_F(ShortOfMemory, FullBlockWhoseSuccessorCannotBeHad) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "  Line " + std::to_string(i) + ": some value\n";
    }
    ReportNode *root = ReportCreateTree();
    failAllocations(2, 3); // the second block
    FILE *stream = fmemopen(text.data(), text.size(), "r");
    ReportParseOutcome outcome =
        ReportParseLines(stream, ReportTopNode(root), ReportLines::InPieces);
    fclose(stream);
    failAllocations(-1, -1);
    EXPECT_TRUE(outcome.outOfMemory);
    std::vector<int> numbers;
    for (const ReportNode *node = ReportTopNode(root)->firstChild; node != nullptr;
         node = node->nextSibling) {
        numbers.push_back(std::stoi(std::string(node->key).substr(5)));
    }
    ASSERT_EQ(numbers.size(), 1999U);
    int missing = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] != static_cast<int>(i) + missing) {
            ++missing;
            EXPECT_EQ(numbers[i], static_cast<int>(i) + missing);
        }
    }
    EXPECT_EQ(missing, 1);
    ReportFreeTree(root);
}

TEST_F(ShortOfMemory, NodeWithoutKeyNeverMatches) {
    ReportNode *root = CreateTreeByHand();
    failAllocations(4, 5); // the second line's key
    char text[] = "S:\n  BSD Name: d0\n  BSD Name: d0s1\n";
    FILE *stream = fmemopen(text, sizeof text - 1, "r");
    ReportParse(stream, ReportTopNode(root));
    fclose(stream);
    failAllocations(-1, -1);
    ReportNode *found = nullptr;
    ASSERT_EQ(ReportFindInSubtree(root, "bsd name", "d0", &found), 1);
    EXPECT_EQ(DescribeNode(found), "[BSD Name] [d0s1]");
    ReportFreeTree(root);
}

TEST_F(ShortOfMemory, FailedLowercaseCopyIsNoMatch) {
    ReportNode *root = ParseText("S:\n  Serial: x\n  BSD Name: d0\n");
    ReportNode *start = FindNode(root, "BSD Name", "d0");
    failAllocations(0, 1000); // every key comparison fails
    char *copy = nullptr;
    EXPECT_EQ(ReportCopyNearbyValue(start, "serial", &copy), 0);
    ReportNode *found = nullptr;
    EXPECT_EQ(ReportFindInSubtree(root, "bsd name", "d0", &found), 0);
    failAllocations(1, 2); // the first key matches; the copy of its value fails
    EXPECT_EQ(ReportCopyNearbyValue(start, "serial", &copy), 0);
    EXPECT_EQ(copy, nullptr);
    ReportFreeTree(root);
}

// Whatever memory took from the tree or a search is said in the outcome, so that the program
// can refuse an answer that may be wrong; a whole run says nothing.
TEST_F(ShortOfMemory, WhatWasLostIsReturned) {
    char text[] = "S:\n  Serial: x\n  BSD Name: d0\n";
    struct Case {
        long first, last; // the allocations to fail, counted from the tree's first
        bool parseLost, searchLost;
    };
    // In a tree made by hand, after the tree's six: three per line (node, key, value), then
    // one per key compared.
    const Case cases[] = {
        {-1, -1, false, false},
        {6, 7, true, false},   // the first line's node
        {10, 11, true, false}, // the second line's key
        {17, 18, false, true}, // the lower-cased key of BSD Name, in the device search
    };
    for (const Case &c : cases) {
        failAllocations(c.first, c.last);
        ReportNode *root = CreateTreeByHand();
        FILE *stream = fmemopen(text, sizeof text - 1, "r");
        ReportParseOutcome parse =
            ReportParseLines(stream, ReportTopNode(root), ReportLines::InPieces);
        fclose(stream);
        IdbitsFinding finding = IdbitsFindSerial(root, "d0");
        EXPECT_EQ(parse.readError, 0);
        EXPECT_EQ(parse.outOfMemory, c.parseLost) << "failing " << c.first;
        EXPECT_EQ(finding.outOfMemory, c.searchLost) << "failing " << c.first;
        if (!c.parseLost && !c.searchLost) {
            EXPECT_STREQ(finding.serial, "x");
        }
        free(finding.serial);
        ReportFreeTree(root);
    }
}

TEST_F(ShortOfMemory, TreeWithoutItsSyntheticNodesIsNull) {
    for (long failing = 0; failing < kTreeAllocations; ++failing) {
        failAllocations(failing, failing + 1);
        EXPECT_EQ(ReportCreateTree(), nullptr) << "allocation " << failing;
    }
    EXPECT_EQ(IdbitsCopySerial(nullptr, "d0"), nullptr);
}

// The report parsed into a tree of ReportCreateTree, or into one made by hand.
ReportNode *parseInto(bool byHand, const std::string &report) {
    if (!byHand) {
        return ParseText(report);
    }
    ReportNode *root = CreateTreeByHand();
    FILE *stream = fmemopen(const_cast<char *>(report.data()), report.size(), "r");
    ReportParse(stream, ReportTopNode(root));
    fclose(stream);
    return root;
}

// Every single failure, and every run of failures to the end, during parse, search and free of
// a realistic report, in both kinds of tree.
TEST_F(ShortOfMemory, EveryFailurePointIsSurvived) {
    std::string report =
        ReadWholeFile(std::string(TEST_SOURCE_DIR) + "/idbits/fixtures/example-report.txt");
    ASSERT_FALSE(report.empty());
    for (bool byHand : {false, true}) {
        failAllocations(-1, -1);
        ReportNode *root = parseInto(byHand, report);
        char *serial = IdbitsCopySerial(root, "sda2");
        ReportFreeTree(root);
        long total = XAFaultAllocationCount();
        ASSERT_STREQ(serial, "WD-WCC4E1234567");
        free(serial);

        for (long failing = 0; failing < total; ++failing) {
            for (long last : {failing + 1, total + 1}) {
                failAllocations(failing, last);
                root = parseInto(byHand, report);
                serial = IdbitsCopySerial(root, "sda2");
                if (serial != nullptr) {
                    // What is found is a real value of the report, or "*" for a value that
                    // could not be copied, never a damaged text.
                    EXPECT_TRUE(std::string(serial) == "*" ||
                                report.find(std::string(": ") + serial + "\n") != std::string::npos)
                        << serial;
                }
                free(serial);
                ReportFreeTree(root);
            }
        }
    }
}

} // namespace
