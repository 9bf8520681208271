// The terminal-safe form of outside text, at the edges of each range it escapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "IdbitsTerminalText.h"

namespace {

struct TextRow {
    const char *name;
    std::string text;
    std::string shown;
    bool keepNewlines = false;
};

void PrintTo(const TextRow &row, std::ostream *os) {
    *os << row.name;
}

const TextRow kTextRows[] = {
    {"Empty", "", ""},
    {"C0EdgesAndDelete", std::string("\x00\x1f \x7e\x7f", 5), "\\x00\\x1f ~\\x7f"},
    {"NewlineEscapedInALine", "a\nb", "a\\x0ab"},
    {"NewlineKeptBetweenLines", "a\nb\tc\n", "a\nb\\x09c\n", true},
    // C1 controls are U+0080 to U+009F; U+00A0 (no-break space) is text.
    {"C1Edges", "\xc2\x80\xc2\x9f\xc2\xa0", "\\u0080\\u009f\xc2\xa0"},
    // U+2028 to U+202E, then U+2066 to U+2069; their neighbours are text.
    {"SeparatorsAndBidiEdges",
     "\xe2\x80\xa7\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaa\xe2\x80\xae\xe2\x80\xaf",
     "\xe2\x80\xa7\\u2028\\u2029\\u202a\\u202e\xe2\x80\xaf"},
    {"IsolateEdges", "\xe2\x81\xa5\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xaa",
     "\xe2\x81\xa5\\u2066\\u2069\xe2\x81\xaa"},
    // Four-byte characters are text up to U+10FFFF.
    {"FourBytes", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
    // Each byte that begins no well-formed character is escaped alone, and the next byte
    // is looked at afresh.
    {"LoneBytes", "\x80\xbf\xc0\xc1\xf5\xff", "\\x80\\xbf\\xc0\\xc1\\xf5\\xff"},
    {"OverlongAndSurrogate", "\xe0\x9f\xbf\xed\xa0\x80\xf0\x8f\xbf\xbf",
     "\\xe0\\x9f\\xbf\\xed\\xa0\\x80\\xf0\\x8f\\xbf\\xbf"},
    {"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    // A character cut short by the end of the text, or by a byte that cannot continue it.
    {"CutShort",
     "\xe2\x80"
     "a\xf0\x9f\x98",
     "\\xe2\\x80a\\xf0\\x9f\\x98"},
    {"ContinuedWrongly",
     "\xc3"
     "A\xe2\x80\xc3\xa9",
     "\\xc3A\\xe2\\x80\xc3\xa9"},
    {"BackslashAsItIs", "a\\x1b", "a\\x1b"},
};

class TerminalText : public testing::TestWithParam<TextRow> {};

TEST_P(TerminalText, Shown) {
    char *out = nullptr;
    size_t length = 0;
    FILE *stream = open_memstream(&out, &length);
    EXPECT_TRUE(IdbitsWriteShown(stream, GetParam().text.data(), GetParam().text.size(),
                                 GetParam().keepNewlines));
    fclose(stream);
    EXPECT_EQ(std::string(out, length), GetParam().shown);
    free(out);
}

INSTANTIATE_TEST_SUITE_P(Texts, TerminalText, testing::ValuesIn(kTextRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TerminalTextWrite, FailedWriteIsSaid) {
    FILE *full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(IdbitsWriteShown(full, "a\x1b", 2, false));
    fclose(full);
}

} // namespace
