// The terminal's view of outside text, byte by byte: which characters go out as they are,
// which bytes and characters are escaped, and how many display columns a text takes.
#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "engine/XATerminalText.h"

namespace {

struct PieceRow {
    const char *label;
    std::string bytes;
    size_t length;
    XATerminalForm form;
    uint32_t code;
};

void PrintTo(const PieceRow &row, std::ostream *os) {
    *os << row.label;
}

constexpr XATerminalForm kAsIs = XATerminalForm::AsIs;
constexpr XATerminalForm kByte = XATerminalForm::Byte;
constexpr XATerminalForm kCodePoint = XATerminalForm::CodePoint;

// Each row: a text, and the first piece of it. The edges of every range that well-formed UTF-8
// and the escaped set draw.
const PieceRow kPieceRows[] = {
    {"LastC0", "\x1f", 1, kByte, 0x1f},
    {"Space", " ", 1, kAsIs, 0x20},
    {"Tilde", "~", 1, kAsIs, 0x7e},
    {"Del", "\x7f", 1, kByte, 0x7f},
    {"LoneContinuation", "\x80", 1, kByte, 0x80},
    {"LoneCsiByte", "\x9b", 1, kByte, 0x9b},
    {"OverlongPair", "\xc1\xbf", 1, kByte, 0xc1},
    {"FirstC1", "\xc2\x80", 2, kCodePoint, 0x80},
    {"LastC1", "\xc2\x9f", 2, kCodePoint, 0x9f},
    {"NoBreakSpace", "\xc2\xa0", 2, kAsIs, 0xa0},
    {"PairCutShort", "\xc2", 1, kByte, 0xc2},
    {"PairWithoutContinuation", "\xc2\x41", 1, kByte, 0xc2},
    {"LastPair", "\xdf\xbf", 2, kAsIs, 0x7ff},
    {"OverlongTriple", "\xe0\x9f\xbf", 1, kByte, 0xe0},
    {"FirstTriple", "\xe0\xa0\x80", 3, kAsIs, 0x800},
    {"TripleCutShort", "\xe2\x82", 1, kByte, 0xe2},
    {"TripleCutByText", "\xe2\x82\x41", 1, kByte, 0xe2},
    {"LastBeforeSurrogates", "\xed\x9f\xbf", 3, kAsIs, 0xd7ff},
    {"Surrogate", "\xed\xa0\x80", 1, kByte, 0xed},
    {"FirstAfterSurrogates", "\xee\x80\x80", 3, kAsIs, 0xe000},
    {"BeforeLineSeparator", "\xe2\x80\xa7", 3, kAsIs, 0x2027},
    {"LineSeparator", "\xe2\x80\xa8", 3, kCodePoint, 0x2028},
    {"ParagraphSeparator", "\xe2\x80\xa9", 3, kCodePoint, 0x2029},
    {"LeftToRightEmbedding", "\xe2\x80\xaa", 3, kCodePoint, 0x202a},
    {"RightToLeftOverride", "\xe2\x80\xae", 3, kCodePoint, 0x202e},
    {"NarrowNoBreakSpace", "\xe2\x80\xaf", 3, kAsIs, 0x202f},
    {"BeforeIsolates", "\xe2\x81\xa5", 3, kAsIs, 0x2065},
    {"LeftToRightIsolate", "\xe2\x81\xa6", 3, kCodePoint, 0x2066},
    {"PopDirectionalIsolate", "\xe2\x81\xa9", 3, kCodePoint, 0x2069},
    {"AfterIsolates", "\xe2\x81\xaa", 3, kAsIs, 0x206a},
    {"LastTriple", "\xef\xbf\xbf", 3, kAsIs, 0xffff},
    {"OverlongQuadruple", "\xf0\x8f\xbf\xbf", 1, kByte, 0xf0},
    {"FirstQuadruple", "\xf0\x90\x80\x80", 4, kAsIs, 0x10000},
    {"LastCodePoint", "\xf4\x8f\xbf\xbf", 4, kAsIs, 0x10ffff},
    {"PastLastCodePoint", "\xf4\x90\x80\x80", 1, kByte, 0xf4},
    {"LeadF5", "\xf5\x80\x80\x80", 1, kByte, 0xf5},
    {"LeadFF", "\xff", 1, kByte, 0xff},
};

class Pieces : public testing::TestWithParam<PieceRow> {};

TEST_P(Pieces, FirstPieceOfText) {
    const PieceRow &row = GetParam();
    const auto *bytes = reinterpret_cast<const unsigned char *>(row.bytes.data());
    XATerminalPiece piece = XATerminalNextPiece(bytes, row.bytes.size());
    EXPECT_EQ(piece.form, row.form);
    EXPECT_EQ(piece.length, row.length);
    EXPECT_EQ(piece.code, row.code);
}

INSTANTIATE_TEST_SUITE_P(Terminal, Pieces, testing::ValuesIn(kPieceRows),
                         [](const auto &info) { return std::string(info.param.label); });

struct ColumnRow {
    const char *label;
    std::string text;
    size_t columns;
};

void PrintTo(const ColumnRow &row, std::ostream *os) {
    *os << row.label;
}

const ColumnRow kColumnRows[] = {
    {"Ascii", "user.ab", 7},
    {"Precomposed", "user.caf\xc3\xa9", 9},
    {"Combining", "user.cafe\xcc\x81", 9},
    {"Wide", "user.\xe6\x97\xa5\xe6\x9c\xac", 9},
    {"Emoji", "\xf0\x9f\x98\x80", 2},
    // Unassigned: one column, as terminals draw it.
    {"Unassigned", "\xcd\xb8", 1},
    // Escapes take one column a byte of their shown form.
    {"Escapes", "\x1b\xff\xe2\x80\xae", 4 + 4 + 6},
};

class Columns : public testing::TestWithParam<ColumnRow> {};

TEST_P(Columns, AsShownOnATerminal) {
    const ColumnRow &row = GetParam();
    EXPECT_EQ(XATerminalColumns(row.text.data(), row.text.size()), row.columns);
}

INSTANTIATE_TEST_SUITE_P(Terminal, Columns, testing::ValuesIn(kColumnRows),
                         [](const auto &info) { return std::string(info.param.label); });

// The count switches its own locale in and back out at once: the locale in use before it (here
// one of the test's own, in the C locale's character set) is in use after it.
TEST(ColumnLocale, IsSwitchedBackAtOnce) {
    locale_t own = newlocale(LC_CTYPE_MASK, "C", nullptr);
    ASSERT_NE(own, nullptr);
    locale_t before = uselocale(own);
    EXPECT_EQ(XATerminalColumns("\xe6\x97\xa5", 3), 2u);
    EXPECT_EQ(uselocale(nullptr), own);
    EXPECT_EQ(MB_CUR_MAX, 1u);
    uselocale(before);
    freelocale(own);
    EXPECT_EQ(XATerminalColumns("\xe6\x97\xa5", 3), 2u);
    EXPECT_EQ(uselocale(nullptr), LC_GLOBAL_LOCALE);
}

} // namespace
