// Strings: what UTF-8 is taken, the length in UTF-16 units, formatting and the conversion back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "RuntimeTestSupport.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"
#include "support/XATableRows.h"

namespace {

using StringRef = CFRef<CFStringRef>;

// The size is passed explicitly, so NUL bytes inside the text are kept. If creation is refused the
// holder is empty, which lets tests check for refusal with EXPECT_FALSE on the result.
StringRef FromBytes(const std::string &bytes, CFStringEncoding encoding) {
    return StringRef::adopt(CFStringCreateWithBytes(
        kCFAllocatorDefault, reinterpret_cast<const uint8_t *>(bytes.data()),
        static_cast<CFIndex>(bytes.size()), encoding, false));
}

// ---- UTF-8 input. utf16Length -1 marks bytes that must be refused.

struct Utf8Row {
    const char *name;
    std::string bytes;
    // Characters up to U+FFFF count one unit and those above count two. The Mixed row has 1 + 1 +
    // 1 + 2 + 1 = 6 units in 11 bytes.
    CFIndex utf16Length;
};

// Failures name the row, not its bytes.
void PrintTo(const Utf8Row &row, std::ostream *out) {
    *out << row.name;
}

// The refused rows sit right at the edges of what is valid. E0 9F BF would decode to U+07FF, which
// fits in two bytes, and F0 8F BF BF to U+FFFF, which fits in three. F4 90 80 80 would be
// U+110000, one past the last code point. When adding rows, remember that a \x escape swallows
// every hex digit after it, so the text that follows must not begin with one.
const Utf8Row kUtf8Rows[] = {
    // Well-formed.
    {"Empty", "", 0},
    {"Ascii", "user.note", 9},
    {"TwoByte", "caf\xC3\xA9", 4},
    {"ThreeByte", "\xE2\x82\xAC", 1},
    {"LastBeforeSurrogates", "\xED\x9F\xBF", 1},
    {"FirstAfterSurrogates", "\xEE\x80\x80", 1},
    {"LastOfBasicPlane", "\xEF\xBF\xBF", 1},
    {"AstralIsTwoUnits", "\xF0\x9F\x98\x80", 2},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", 2},
    {"Mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", 6},
    // Overlong forms.
    {"OverlongTwoByteC0", "\xC0\xAF", -1},
    {"OverlongTwoByteC1", "\xC1\xBF", -1},
    {"OverlongThreeByte", "\xE0\x80\xAF", -1},
    {"OverlongThreeByteHigh", "\xE0\x9F\xBF", -1},
    {"OverlongFourByte", "\xF0\x80\x80\xAF", -1},
    {"OverlongFourByteHigh", "\xF0\x8F\xBF\xBF", -1},
    // Surrogates.
    {"HighSurrogate", "\xED\xA0\x80", -1},
    {"LowSurrogate", "\xED\xBF\xBF", -1},
    {"SurrogatePairAsCesu", "\xED\xA0\xBD\xED\xB8\x80", -1},
    // Beyond U+10FFFF.
    {"PastLastCodePoint", "\xF4\x90\x80\x80", -1},
    {"LeadF5", "\xF5\x80\x80\x80", -1},
    {"LeadFF", "\xFF", -1},
    // Truncated or malformed sequences.
    {"TruncatedTwoByte", "ab\xC3", -1},
    {"TruncatedThreeByte", "\xE2\x82", -1},
    {"TruncatedFourByte", "\xF0\x9F\x98", -1},
    {"TruncatedBeforeAscii", "\xE2\x82z", -1},
    {"LoneContinuation", "\x80", -1},
    {"ContinuationNotFollowing", "\xC3\x28", -1},
};

class Utf8Test : public ::testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8Test, CreateWithBytes) {
    const Utf8Row &row = GetParam();
    StringRef string = FromBytes(row.bytes, kCFStringEncodingUTF8);
    // A refused row ends here, since the checks below need a string to look at.
    if (row.utf16Length < 0) {
        EXPECT_FALSE(string);
        return;
    }
    ASSERT_TRUE(string);
    EXPECT_EQ(CFGetTypeID(string.get()), CFStringGetTypeID());
    EXPECT_EQ(CFStringGetLength(string.get()), row.utf16Length);
    const char *stored = CFStringGetCStringPtr(string.get(), kCFStringEncodingUTF8);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored, row.bytes.size()), row.bytes);
    // The stored bytes must be followed by a NUL that is not counted in the length, so that the
    // pointer can be used as a C string.
    EXPECT_EQ(stored[row.bytes.size()], '\0');
}

// The NUL-terminated form takes and refuses the same texts.
TEST_P(Utf8Test, CreateWithCString) {
    const Utf8Row &row = GetParam();
    // c_str() is read up to the first NUL, so a row with an embedded NUL would be cut short here
    // and its expected length would not match. The current rows contain none.
    StringRef string = StringRef::adopt(
        CFStringCreateWithCString(kCFAllocatorDefault, row.bytes.c_str(), kCFStringEncodingUTF8));
    EXPECT_EQ(static_cast<bool>(string), row.utf16Length >= 0);
    if (string) {
        EXPECT_EQ(CFStringGetLength(string.get()), row.utf16Length);
        EXPECT_EQ(TextOf(string.get()), row.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Strings, Utf8Test, ::testing::ValuesIn(kUtf8Rows), xatest::RowName);

// A name string keeps every text above exactly, the refused ones included, and gives the same
// bytes back; a well-formed text measures as it does in UTF-8.
TEST_P(Utf8Test, NameBytesAreKept) {
    const Utf8Row &row = GetParam();
    // The name is passed as a C string, so a row containing NUL could not arrive whole and the
    // byte comparison would not apply.
    if (row.bytes.find('\0') != std::string::npos) {
        return;
    }
    StringRef string =
        StringRef::adopt(XAStringCreateWithNameBytes(kCFAllocatorDefault, row.bytes.c_str()));
    ASSERT_TRUE(string);
    EXPECT_EQ(TextOf(string.get()), row.bytes);
    XAMallocHolder copied(XACopyUTF8String(string.get()));
    ASSERT_TRUE(copied);
    EXPECT_EQ(std::string(copied.get()), row.bytes);
    // Ill-formed rows carry -1 and so have no length to compare with; how they measure is tested
    // separately below.
    if (row.utf16Length >= 0) {
        EXPECT_EQ(CFStringGetLength(string.get()), row.utf16Length);
    }
}

// Each byte outside well-formed UTF-8 counts one unit; the sequences around it count as usual.
TEST(StringTest, NameBytesMeasureEachStrayByteAsOneUnit) {
    // In the third row C3 A9 gives 1 unit, the stray FF gives 1 and the four-byte sequence gives
    // 2, making 4. In the last row the cut-off E2 82 counts as two stray bytes, so with a and b it
    // is also 4.
    const struct {
        const char *bytes;
        CFIndex units;
    } rows[] = {
        {"caf\xe9", 4}, {"\xff\xfe", 2}, {"\xc3\xa9\xff\xf0\x9f\x98\x80", 4}, {"ab\xe2\x82", 4}};
    for (const auto &row : rows) {
        StringRef string =
            StringRef::adopt(XAStringCreateWithNameBytes(kCFAllocatorDefault, row.bytes));
        ASSERT_TRUE(string) << row.bytes;
        EXPECT_EQ(CFStringGetLength(string.get()), row.units) << row.bytes;
        EXPECT_EQ(CFStringGetCStringPtr(string.get(), kCFStringEncodingASCII), nullptr);
    }
}

// Two name strings are equal exactly when their bytes are.
TEST(StringTest, NameBytesCompareByBytes) {
    StringRef latin = StringRef::adopt(XAStringCreateWithNameBytes(kCFAllocatorDefault, "caf\xe9"));
    StringRef same = StringRef::adopt(XAStringCreateWithNameBytes(kCFAllocatorDefault, "caf\xe9"));
    // Both spellings measure 4 units, so the length cannot tell them apart. The strings differ
    // because E9 and C3 A9 are different bytes, even though each stands for the same letter in its
    // own encoding.
    StringRef utf8 =
        StringRef::adopt(XAStringCreateWithNameBytes(kCFAllocatorDefault, "caf\xc3\xa9"));
    EXPECT_TRUE(CFEqual(latin.get(), same.get()));
    EXPECT_EQ(CFHash(latin.get()), CFHash(same.get()));
    EXPECT_FALSE(CFEqual(latin.get(), utf8.get()));
}

// Counted bytes may hold NUL, which is a character like any other.
TEST(StringTest, BytesMayHoldNul) {
    // The explicit count of 4 is needed because a std::string made from the bare literal would
    // stop after the a. The three units are a, NUL and the two-byte character.
    StringRef string = FromBytes(std::string("a\0\xC3\xA9", 4), kCFStringEncodingUTF8);
    ASSERT_TRUE(string);
    EXPECT_EQ(CFStringGetLength(string.get()), 3);
    // Five bytes are compared: the four of the text and the terminator after them. A string
    // comparison would stop at the embedded NUL.
    EXPECT_EQ(
        std::memcmp(CFStringGetCStringPtr(string.get(), kCFStringEncodingUTF8), "a\0\xC3\xA9", 5),
        0);
}

// ---- ASCII input and output

TEST(StringTest, AsciiTakesOnlySevenBitBytes) {
    // 7F is the highest byte taken and 80 the lowest refused, so these lines mark both sides of
    // the limit.
    EXPECT_TRUE(FromBytes("plain \x7F", kCFStringEncodingASCII));
    EXPECT_FALSE(FromBytes("caf\xC3\xA9", kCFStringEncodingASCII));
    EXPECT_FALSE(FromBytes("\x80", kCFStringEncodingASCII));
}

TEST(StringTest, NonAsciiHasNoAsciiForm) {
    StringRef string = FromBytes("caf\xC3\xA9", kCFStringEncodingUTF8);
    char buffer[16];
    // The text needs 5 bytes plus a NUL and the buffer has 16, so the refusal comes from the
    // encoding and not from lack of room. The same buffer works for UTF-8 below.
    EXPECT_FALSE(CFStringGetCString(string.get(), buffer, sizeof buffer, kCFStringEncodingASCII));
    EXPECT_EQ(CFStringGetCStringPtr(string.get(), kCFStringEncodingASCII), nullptr);
    EXPECT_TRUE(CFStringGetCString(string.get(), buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "caf\xC3\xA9");
}

TEST(StringTest, GetCStringNeedsRoomForTheNul) {
    StringRef string = FromBytes("abc", kCFStringEncodingUTF8);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The three letters alone would fit in 3 bytes, but the terminator makes it 4. The call must
    // fail rather than hand back a text that is cut or unterminated.
    EXPECT_FALSE(CFStringGetCString(string.get(), buffer, 3, kCFStringEncodingUTF8));
    EXPECT_TRUE(CFStringGetCString(string.get(), buffer, 4, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "abc");
}

TEST(StringTest, UnknownEncodingIsRefused) {
    // The bytes are plain ASCII, so only the encoding value can be the reason for the refusal.
    EXPECT_FALSE(FromBytes("abc", 0x0100));
}

// ---- Equality, formatting

TEST(StringTest, EqualTextsAreEqualAndHashAlike) {
    StringRef made = FromBytes("user.n\xC3\xB6te", kCFStringEncodingUTF8);
    // The two bytes of the accented letter arrive through the second %s. The result must equal the
    // string made directly from bytes, because only the finished text counts.
    StringRef formatted = StringRef::adopt(
        CFStringCreateWithFormat(nullptr, nullptr, "%s.n%ste", "user", "\xC3\xB6"));
    // This has the same 9 units as the others and differs in one character, so a comparison by
    // length alone would wrongly pass.
    StringRef other = FromBytes("user.note", kCFStringEncodingUTF8);
    EXPECT_TRUE(CFEqual(made.get(), formatted.get()));
    EXPECT_EQ(CFHash(made.get()), CFHash(formatted.get()));
    EXPECT_FALSE(CFEqual(made.get(), other.get()));
    EXPECT_EQ(DescriptionOf(made.get()), "user.n\xC3\xB6te");
}

TEST(StringTest, FormatWritesTheWholeText) {
    // A text this long shows that the result is not cut to some fixed buffer size.
    const std::string wide(5000, 'w');
    StringRef string = StringRef::adopt(
        CFStringCreateWithFormat(nullptr, nullptr, "%d:%s:%010lx", -7, wide.c_str(), 0xabcUL));
    EXPECT_EQ(TextOf(string.get()), "-7:" + wide + ":0000000abc");
    // The 14 is "-7:" with 3 characters plus ":0000000abc" with 11, as %010lx pads abc to ten
    // digits. The whole text is 5014 units.
    EXPECT_EQ(CFStringGetLength(string.get()), static_cast<CFIndex>(wide.size() + 14));
}

TEST(StringTest, FormatRefusesIllFormedResult) {
    // The format itself is plain ASCII, but the argument inserts an encoded surrogate. The
    // finished text is what has to be well-formed, so the result is null.
    EXPECT_EQ(CFStringCreateWithFormat(nullptr, nullptr, "name: %s", "\xED\xA0\x80"), nullptr);
}

// ---- XACopyUTF8String: names and paths with characters outside ASCII convert in full.

struct PathRow {
    const char *name;
    const char *path;
};

// Failures name the row, not its bytes.
void PrintTo(const PathRow &row, std::ostream *out) {
    *out << row.name;
}

// Three bytes is the most that one unit can need. The three-byte row uses 9 bytes for 3 units,
// while each astral character takes 4 bytes for 2 units and so needs less per unit.
const PathRow kPaths[] = {
    {"Empty", ""},
    {"Ascii", "/tmp/plain.txt"},
    {"Latin", "/tmp/caf\xC3\xA9/na\xC3\xAFve.txt"},
    {"Japanese", "/srv/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE3\x83\x95\xE3\x82\xA1"},
    // Three bytes for every unit: the buffer is filled to its last byte.
    {"OnlyThreeByteCharacters", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
    {"AstralName", "user.\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
    {"Boundaries", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xC2\x80"},
};

class CopyUtf8Test : public ::testing::TestWithParam<PathRow> {};

TEST_P(CopyUtf8Test, ConvertsInFull) {
    StringRef string = StringRef::adopt(
        CFStringCreateWithCString(kCFAllocatorDefault, GetParam().path, kCFStringEncodingUTF8));
    ASSERT_TRUE(string);
    // The copy belongs to the caller, and the holder frees it when the test ends, including when
    // the ASSERT below returns early.
    XAMallocHolder bytes(XACopyUTF8String(string.get()));
    ASSERT_TRUE(bytes);
    EXPECT_STREQ(bytes.get(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Strings, CopyUtf8Test, ::testing::ValuesIn(kPaths), xatest::RowName);

// Null in gives null out, so a caller can pass on the result of a failed creation and check only
// once, at the end.
TEST(StringTest, CopyUtf8OfNullIsNull) {
    EXPECT_EQ(XACopyUTF8String(nullptr), nullptr);
}

} // namespace
