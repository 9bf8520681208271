// Running out of memory while building or searching a tree: whatever cannot be made is left
// out, and nothing crashes or leaks (the sanitizer build checks the leaks).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

// Each line costs three allocations, in this order: the node, its key, its value.
constexpr long kTreeAllocations = 6; // root and top, each with key and value

TEST_F(ShortOfMemory, NodeThatCannotBeMadeIsLeftOut) {
    ReportNode *root = ReportCreateTree();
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

TEST_F(ShortOfMemory, NodeWithoutKeyNeverMatches) {
    ReportNode *root = ReportCreateTree();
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
    // After the tree's six: three per line (node, key, value), then one per key compared.
    const Case cases[] = {
        {-1, -1, false, false},
        {6, 7, true, false},   // the first line's node
        {10, 11, true, false}, // the second line's key
        {17, 18, false, true}, // the lower-cased key of BSD Name, in the device search
    };
    for (const Case &c : cases) {
        failAllocations(c.first, c.last);
        ReportNode *root = ReportCreateTree();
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

// Every single failure, and every run of failures to the end, during parse, search and free of
// a realistic report.
TEST_F(ShortOfMemory, EveryFailurePointIsSurvived) {
    std::string report =
        ReadWholeFile(std::string(TEST_SOURCE_DIR) + "/idbits/fixtures/example-report.txt");
    ASSERT_FALSE(report.empty());
    failAllocations(-1, -1);
    ReportNode *root = ParseText(report);
    char *serial = IdbitsCopySerial(root, "sda2");
    ReportFreeTree(root);
    long total = XAFaultAllocationCount();
    ASSERT_STREQ(serial, "WD-WCC4E1234567");
    free(serial);

    for (long failing = 0; failing < total; ++failing) {
        for (long last : {failing + 1, total + 1}) {
            failAllocations(failing, last);
            root = ParseText(report);
            serial = IdbitsCopySerial(root, "sda2");
            if (serial != nullptr) {
                // What is found is a real value of the report, or "*" for a value that could
                // not be copied, never a damaged text.
                EXPECT_TRUE(std::string(serial) == "*" ||
                            report.find(std::string(": ") + serial + "\n") != std::string::npos)
                    << serial;
            }
            free(serial);
            ReportFreeTree(root);
        }
    }
}

} // namespace
