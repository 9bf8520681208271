// The two searches: pre-order by key and value prefix, and the nearest key up the ancestors.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <string>

#include "IdbitsTestSupport.h"
#include "ReportSearch.h"

namespace {

// --- Depth-first search ------------------------------------------------------------------

const char kBusReport[] = "Bus:\n"
                          "  Disk A:\n"
                          "    BSD Name: disk0\n"
                          "    Volumes:\n"
                          "      V:\n"
                          "        BSD Name: disk0s1\n"
                          "  Disk B:\n"
                          "    bsd name: disk1\n"
                          "    BSD NAME: Disk2\n"
                          "Other:\n"
                          "  BSD Name: disk3\n";

struct FindRow {
    const char *name;
    const char *key;
    const char *prefix;
    const char *found; // DescribeNode of the result
};

// Rows print as their name in test names and failure messages.
void PrintTo(const FindRow &row, std::ostream *os) {
    *os << row.name;
}

const FindRow kFindRows[] = {
    {"ExactValue", "bsd name", "disk3", "[BSD Name] [disk3]"},
    // Pre-order: the disk's own node comes before its volume's, which also has the prefix.
    {"PrefixTakesFirstInPreOrder", "bsd name", "disk0", "[BSD Name] [disk0]"},
    {"LongerPrefixFindsVolume", "bsd name", "disk0s", "[BSD Name] [disk0s1]"},
    {"EmptyPrefixTakesFirstWithKey", "bsd name", "", "[BSD Name] [disk0]"},
    // The key matches in any case; the value only with its own case.
    {"KeyInOtherCaseMatches", "bsd name", "disk1", "[bsd name] [disk1]"},
    {"ValueComparedWithCase", "bsd name", "Disk", "[BSD NAME] [Disk2]"},
    {"ValueShorterThanPrefix", "bsd name", "disk0s10", "none"},
    {"WantedKeyWithCapitalsNeverMatches", "BSD Name", "disk0", "none"},
    {"KeyMustBeWhole", "bsd nam", "disk0", "none"},
    // The node searched from is tried before its children.
    {"NodeItselfFirst", "root", "", "[root] [root]"},
    {"EarlierSiblingSubtreeFirst", "disk b", "", "[Disk B] []"},
};

class FindInSubtree : public testing::TestWithParam<FindRow> {
  protected:
    void SetUp() override { root_ = ParseText(kBusReport); }
    void TearDown() override { ReportFreeTree(root_); }
    ReportNode *root_ = nullptr;
};

TEST_P(FindInSubtree, FindsFirstMatchInPreOrder) {
    ReportNode *found = root_; // overwritten on every call that searches
    int result = ReportFindInSubtree(root_, GetParam().key, GetParam().prefix, &found);
    EXPECT_EQ(DescribeNode(found), GetParam().found);
    EXPECT_EQ(result, found != nullptr ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, FindInSubtree, testing::ValuesIn(kFindRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FindInSubtreeArguments, NullNodeOrKeyLeavesResultAlone) {
    ReportNode *root = ParseText(kBusReport);
    ReportNode *found = root;
    EXPECT_EQ(ReportFindInSubtree(nullptr, "bsd name", "", &found), 0);
    EXPECT_EQ(found, root);
    EXPECT_EQ(ReportFindInSubtree(root, nullptr, "", &found), 0);
    EXPECT_EQ(found, root);
    EXPECT_EQ(ReportFindInSubtree(root, "bsd name", nullptr, &found), 0);
    EXPECT_EQ(found, root);
    ReportFreeTree(root);
}

TEST(FindInSubtreeArguments, SearchesOnlyBelowTheNodeGiven) {
    ReportNode *root = ParseText(kBusReport);
    ReportNode *other = FindNode(root, "Other", "");
    ReportNode *found = nullptr;
    EXPECT_EQ(ReportFindInSubtree(other, "bsd name", "disk0", &found), 0);
    EXPECT_EQ(ReportFindInSubtree(other, "bsd name", "disk", &found), 1);
    EXPECT_EQ(DescribeNode(found), "[BSD Name] [disk3]");
    ReportFreeTree(root);
}

// --- Nearby search -----------------------------------------------------------------------

const char kNearbyReport[] = "S1:\n"
                             "  Serial: section\n"
                             "  Disk:\n"
                             "    SERIAL NUMBER: early\n"
                             "    Name: x\n"
                             "    BSD Name: d0\n"
                             "    Volumes:\n"
                             "      V1:\n"
                             "        BSD Name: d0s1\n"
                             "        Serial: volume\n"
                             "    Serial Number: late\n"
                             "S2:\n"
                             "  BSD Name: d1\n";

struct NearbyRow {
    const char *name;
    const char *startKey; // the node to start from, by key and value
    const char *startValue;
    const char *wanted;
    const char *copy; // null when nothing is found
};

// Rows print as their name in test names and failure messages.
void PrintTo(const NearbyRow &row, std::ostream *os) {
    *os << row.name;
}

const NearbyRow kNearbyRows[] = {
    // Among siblings the first in report order wins, before or after the start.
    {"SiblingBeforeStart", "BSD Name", "d0", "serial number", "early"},
    {"StartItself", "BSD Name", "d0", "bsd name", "d0"},
    {"SiblingAfterStart", "BSD Name", "d0s1", "serial", "volume"},
    // Climbing: the volume finds the disk's serial number two levels up.
    {"TwoLevelsUp", "BSD Name", "d0s1", "serial number", "early"},
    {"ParentLevel", "BSD Name", "d0", "serial", "section"},
    // From a section only the root's children are searched: the top node and the sections.
    {"SectionSearchesRootChildren", "S1", "", "s2", ""},
    {"TopNodeIsAmongRootChildren", "S1", "", "top", "top"},
    {"NothingInAnyLevel", "BSD Name", "d1", "serial", nullptr},
    {"WantedKeyWithCapitals", "BSD Name", "d0", "Serial Number", nullptr},
};

class CopyNearbyValue : public testing::TestWithParam<NearbyRow> {
  protected:
    void SetUp() override { root_ = ParseText(kNearbyReport); }
    void TearDown() override { ReportFreeTree(root_); }
    ReportNode *root_ = nullptr;
};

TEST_P(CopyNearbyValue, FindsNearestLevelFirst) {
    const NearbyRow &row = GetParam();
    ReportNode *start = FindNode(root_, row.startKey, row.startValue);
    ASSERT_NE(start, nullptr);
    char untouched[] = "untouched";
    char *copy = untouched;
    int result = ReportCopyNearbyValue(start, row.wanted, &copy);
    if (row.copy == nullptr) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(copy, untouched);
    } else {
        ASSERT_EQ(result, 1);
        EXPECT_STREQ(copy, row.copy);
        free(copy);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CopyNearbyValue, testing::ValuesIn(kNearbyRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CopyNearbyValueArguments, RootNullNodeAndNullKeyFindNothing) {
    ReportNode *root = ParseText(kNearbyReport);
    char *copy = nullptr;
    EXPECT_EQ(ReportCopyNearbyValue(root, "root", &copy), 0);
    EXPECT_EQ(ReportCopyNearbyValue(nullptr, "serial", &copy), 0);
    EXPECT_EQ(ReportCopyNearbyValue(FindNode(root, "Name", "x"), nullptr, &copy), 0);
    EXPECT_EQ(copy, nullptr);
    ReportFreeTree(root);
}

TEST(CopyNearbyValueArguments, CopyOutlivesTheTree) {
    ReportNode *root = ParseText(kNearbyReport);
    char *copy = nullptr;
    ASSERT_EQ(ReportCopyNearbyValue(FindNode(root, "Name", "x"), "serial number", &copy), 1);
    ReportFreeTree(root);
    EXPECT_STREQ(copy, "early");
    free(copy);
}

TEST(CopyNearbyValueArguments, NodeWithoutValueReadsAsStar) {
    // Only a node whose value could not be copied has none.
    ReportNode *root = ParseText("S:\n  Serial: x\n  BSD Name: d\n");
    ReportNode *serial = FindNode(root, "Serial", "x");
    serial->value = nullptr; // its text stays in the tree's arena, freed with the tree
    char *copy = nullptr;
    ASSERT_EQ(ReportCopyNearbyValue(FindNode(root, "BSD Name", "d"), "serial", &copy), 1);
    EXPECT_STREQ(copy, "*");
    free(copy);
    // The depth-first search never matches a node without a value, not even with "".
    ReportNode *found = nullptr;
    EXPECT_EQ(ReportFindInSubtree(root, "serial", "", &found), 0);
    ReportFreeTree(root);
}

} // namespace
