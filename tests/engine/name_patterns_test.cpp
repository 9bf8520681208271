// The name patterns of --match: a table of pattern lists and names, each row matched in the C
// locale and again after the process has taken a UTF-8 locale, which must change nothing.
#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>
#include <vector>

#include "XAFaultMalloc.h"
#include "engine/XANamePatterns.h"
#include "support/XATableRows.h"

namespace {

struct PatternRow {
    const char *name;
    std::vector<const char *> patterns;
    std::vector<const char *> matching;
    std::vector<const char *> other;
};

void PrintTo(const PatternRow &row, std::ostream *out) {
    *out << row.name;
}

const PatternRow kPatternRows[] = {
    // A bare pattern is tried against the name without its user. too; other namespaces keep
    // theirs. A pattern that names a namespace means the name as listed only.
    {"Bare", {"note*"}, {"user.note", "user.notes", "note"}, {"user.other", "trusted.note"}},
    {"Qualified",
     {"user.note*"},
     {"user.note", "user.note.old"},
     {"user.other", "note", "user.user.note"}},
    {"OtherNamespace", {"trusted.*"}, {"trusted.a"}, {"security.a", "user.trusted.a"}},
    {"EveryNamespaceAsListed",
     {"security.*", "system.*"},
     {"security.selinux", "system.posix_acl_access"},
     {"user.security.a", "user.system.b"}},
    // Only a whole namespace and its dot counts: "users.*" is a bare pattern.
    {"PrefixNeedsItsDot", {"users.*"}, {"user.users.a", "users.b"}, {"user.a"}},
    {"Star", {"*"}, {"user.a", "security.selinux", "system.posix_acl_access"}, {}},
    {"Dash", {"-"}, {"user.a", "security.selinux", "-"}, {}},
    {"Several",
     {"a*", "user.b?", "security.*"},
     {"user.a1", "user.b1", "security.x"},
     {"user.b12", "user.c", "trusted.a"}},
    {"NoPatternsFilterNothing", {}, {"user.a", "trusted.b"}, {}},
    // Byte by byte: ? is one byte, [a-c] is a byte range, and a class holds only ASCII letters,
    // whatever locale the process has.
    {"Bytewise",
     {"user.?", "user.[a-c]x", "[[:alpha:]]y"},
     {"user.\xc3", "user.bx", "user.zy"},
     {"user.\xc3\xa9", "user.Bx", "user.\xc3\xa9y"}},
    {"BytesThatAreNotUTF8", {"\xff*"}, {"user.\xff\xfe", "user.\xff"}, {"user.\xfe\xff"}},
    // No flags: * crosses dots and slashes, and a leading dot is nothing special.
    {"NoFlags", {"a*z", "user.[.]x"}, {"user.a.b/c.z", "user.a/z", "user..x"}, {"user.ab"}},
};

class NamePatterns : public testing::TestWithParam<PatternRow> {};

TEST_P(NamePatterns, MatchesAsTheCLocaleDoes) {
    const PatternRow &row = GetParam();
    XANamePatterns patterns;
    for (const char *pattern : row.patterns) {
        ASSERT_TRUE(patterns.add(pattern).done());
    }
    EXPECT_EQ(patterns.empty(), row.patterns.empty());
    for (const char *locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
        for (const char *name : row.matching) {
            EXPECT_TRUE(patterns.matches(name)) << testing::PrintToString(name);
        }
        for (const char *name : row.other) {
            EXPECT_FALSE(patterns.matches(name)) << testing::PrintToString(name);
        }
    }
    std::setlocale(LC_ALL, "C");
}

INSTANTIATE_TEST_SUITE_P(Rows, NamePatterns, testing::ValuesIn(kPatternRows), xatest::RowName);

// A pattern that cannot be stored is refused as out of memory, and the list stays as it was.
TEST(NamePatternsMemory, PatternThatCannotBeStoredLeavesTheListAsItWas) {
    XANamePatterns patterns;
    XAFaultFailRetriedAllocation(1);
    XAOutcome added = patterns.add("a*");
    XAFaultFailAllocations(0, 0);
    EXPECT_TRUE(added.outOfMemory());
    EXPECT_TRUE(patterns.empty());
    EXPECT_TRUE(patterns.matches("user.b"));
    ASSERT_TRUE(patterns.add("a*").done());
    EXPECT_FALSE(patterns.matches("user.b"));
}

} // namespace
