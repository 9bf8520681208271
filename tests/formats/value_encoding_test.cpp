// Hex and base64 both ways, and the decoding of a typed "--set" value: known encodings, every
// byte value and length through a round trip, and the texts a strict decoder must refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "XAFaultMalloc.h"
#include "formats/XAValueEncoding.h"
#include "runtime/CFData.h"
#include "runtime/CFRef.h"
#include "support/XAObjectTestSupport.h"
#include "support/XATableRows.h"

namespace {

using namespace std::string_literals;

// The pointer borrows from text and is valid only while that string lives and is not changed.
const uint8_t *BytesOf(const std::string &text) {
    return reinterpret_cast<const uint8_t *>(text.data());
}

std::string Hex(const std::string &bytes) {
    // Filled with "?", a digit of neither encoding, so a place the encoder leaves unwritten shows
    // up in the comparisons.
    std::string digits(XAHexDigitsLength(bytes.size()), '?');
    XAWriteHexDigits(BytesOf(bytes), bytes.size(), digits.data());
    return digits;
}

std::string Base64(const std::string &bytes) {
    // The length includes padding: one byte takes four characters, as in "Zg==".
    std::string digits(XABase64DigitsLength(bytes.size()), '?');
    XAWriteBase64Digits(BytesOf(bytes), bytes.size(), digits.data());
    return digits;
}

// Decodes digits with decode; "!" when it refuses them.
template <typename Decode> std::string Decoded(Decode decode, const std::string &digits) {
    // As many bytes as digits is always enough room, since two hex digits give one byte and four
    // base64 digits at most three.
    std::string out(digits.size(), '?');
    size_t count = 0;
    if (!decode(digits.data(), digits.size(), reinterpret_cast<uint8_t *>(out.data()), &count)) {
        return "!";
    }
    // Cuts off the unused rest of the buffer, so the result is exactly the bytes the decoder
    // counted.
    return out.substr(0, count);
}

// ---- Known encodings (base64's from RFC 4648), decoded back from the digits written

struct KnownCase {
    const char *name;
    std::string bytes;
    std::string hex;
    std::string base64;
};

void PrintTo(const KnownCase &row, std::ostream *os) {
    *os << row.name;
}

// Traced for "fo": the bytes 66 6f are the bits 011001 100110 1111, the last group is filled with
// two zero bits, and 25, 38 and 60 are the digits Z, m and 8, with one "=" to complete the four.
// The last row gives 62 and 63 in turn, the two digits that differ between the standard and the
// URL alphabet.
const KnownCase kKnownCases[] = {
    {"Empty", "", "", ""},
    {"OneByte", "f", "66", "Zg=="},
    {"TwoBytes", "fo", "666f", "Zm8="},
    {"ThreeBytes", "foo", "666f6f", "Zm9v"},
    {"FourBytes", "foob", "666f6f62", "Zm9vYg=="},
    {"SixBytes", "foobar", "666f6f626172", "Zm9vYmFy"},
    {"NulAndHighBytes", "\0\xff\x10"s, "00ff10", "AP8Q"},
    {"LastDigitsOfTheAlphabet", "\xfb\xff\xbf", "fbffbf", "+/+/"},
};

class Known : public testing::TestWithParam<KnownCase> {};

TEST_P(Known, EncodeAndDecode) {
    const KnownCase &row = GetParam();
    // Each direction is compared with the table and not just with the other, so mistakes that
    // cancel out in a round trip still fail.
    EXPECT_EQ(Hex(row.bytes), row.hex);
    EXPECT_EQ(Base64(row.bytes), row.base64);
    EXPECT_EQ(Decoded(XADecodeHexDigits, row.hex), row.bytes);
    EXPECT_EQ(Decoded(XADecodeBase64Digits, row.base64), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(ValueEncoding, Known, testing::ValuesIn(kKnownCases), xatest::RowName);

TEST(ValueEncoding, EveryByteAndLengthRoundTrips) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    std::mt19937 random(19);
    // The upper end is included, so the last round holds all 256 byte values, and the lengths
    // leave each remainder of a division by three.
    for (size_t length = 0; length <= all.size(); ++length) {
        std::string bytes = all.substr(0, length);
        // Shuffled so that a byte value meets different positions within a group from one length
        // to the next.
        std::shuffle(bytes.begin(), bytes.end(), random);
        std::string upper = Hex(bytes);
        for (char &c : upper) {
            // The cast to unsigned char keeps the argument in the range std::toupper is defined
            // for.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        ASSERT_EQ(Decoded(XADecodeHexDigits, Hex(bytes)), bytes) << length;
        // The encoder writes lower-case digits; the decoder must take upper-case ones as well.
        ASSERT_EQ(Decoded(XADecodeHexDigits, upper), bytes) << length;
        ASSERT_EQ(Decoded(XADecodeBase64Digits, Base64(bytes)), bytes) << length;
    }
}

TEST(ValueEncoding, DecodesInPlace) {
    std::string text = "Zm9vYmFy";
    size_t count = 0;
    // Input and output are the same memory. That works only while the decoder reads a group before
    // it writes that group's bytes: four digits are read for three bytes written, so writing never
    // overtakes reading.
    ASSERT_TRUE(XADecodeBase64Digits(text.data(), text.size(),
                                     reinterpret_cast<uint8_t *>(text.data()), &count));
    // Only the first count characters are the result; what follows in the string is left over from
    // the digits.
    EXPECT_EQ(text.substr(0, count), "foobar");
    text = "666F6F";
    ASSERT_TRUE(XADecodeHexDigits(text.data(), text.size(),
                                  reinterpret_cast<uint8_t *>(text.data()), &count));
    EXPECT_EQ(text.substr(0, count), "foo");
}

// ---- Texts that are not the encoding of any bytes

struct RefusedCase {
    const char *name;
    bool hex; // else base64
    std::string digits;
};

void PrintTo(const RefusedCase &row, std::ostream *os) {
    *os << row.name;
}

// The rows with stray bits have a valid length and alphabet but are not what an encoder writes. In
// "QR==" the digits are 16 and 17, bits 010000 010001: the first eight give "A" and the last four
// are 0001 where zeros belong, so only "QQ==" is accepted for "A". The prefix row is refused here
// because the decoders take bare digits; XAValueDecodeArgument is what removes a prefix.
const RefusedCase kRefusedCases[] = {
    {"HexOddCount", true, "414"},
    {"HexLetterPastF", true, "4g"},
    {"HexSpaceBetweenBytes", true, "41 42"},
    {"HexPrefixIsNotADigit", true, "0x41"},
    {"HexNul", true, "4\0"s},
    {"Base64CutShort", false, "QUJ"},
    {"Base64MissingPadding", false, "QQ"},
    {"Base64PaddingInTheMiddle", false, "QQ==QUJD"},
    {"Base64ThreePaddings", false, "Q==="},
    {"Base64OnlyPadding", false, "===="},
    {"Base64PaddingThenDigit", false, "QQ=Q"},
    {"Base64StrayBitsOfOneByte", false, "QR=="},
    {"Base64StrayBitsOfTwoBytes", false, "QUJ="},
    {"Base64UrlAlphabet", false, "-_-_"},
    {"Base64Space", false, "QU JD"},
    {"Base64Newline", false, "QUJD\n"},
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, NotDecoded) {
    const RefusedCase &row = GetParam();
    // Both decoders have the same signature, so the conditional yields one function pointer for
    // Decoded to call.
    EXPECT_EQ(Decoded(row.hex ? XADecodeHexDigits : XADecodeBase64Digits, row.digits), "!");
}

INSTANTIATE_TEST_SUITE_P(ValueEncoding, Refused, testing::ValuesIn(kRefusedCases), xatest::RowName);

// ---- Typed "--set" values

struct ArgumentCase {
    const char *name;
    XAValueEncoding encoding;
    // A C string, as XAValueDecodeArgument takes no length; the typed text therefore ends at its
    // first NUL.
    const char *typed;
    std::string bytes;  // the value written
    const char *reason; // or why none is
};

void PrintTo(const ArgumentCase &row, std::ostream *os) {
    *os << row.name;
}

// A prefix is optional, may be in either case, and is removed at most once: "0x0x41" leaves
// "0x41", and "x" is no hex digit. Only the prefix of the chosen encoding counts. As base64,
// "0x414" keeps its first two characters, which are base64 digits too, and is refused because five
// digits are not a whole group. As text, "0x41" stays four characters.
const ArgumentCase kArgumentCases[] = {
    {"TextIsAsTyped", XAValueEncoding::Text, "0x41", "0x41", nullptr},
    {"TextEmpty", XAValueEncoding::Text, "", "", nullptr},
    {"HexWithPrefix", XAValueEncoding::Hex, "0x41", "A", nullptr},
    {"HexUpperPrefixAndDigits", XAValueEncoding::Hex, "0X4A4b", "JK", nullptr},
    {"HexWithoutPrefix", XAValueEncoding::Hex, "00ff", "\0\xff"s, nullptr},
    {"HexPrefixAlone", XAValueEncoding::Hex, "0x", "", nullptr},
    {"HexEmpty", XAValueEncoding::Hex, "", "", nullptr},
    {"HexOdd", XAValueEncoding::Hex, "0x414", "", "value is not valid hex"},
    {"HexBase64Prefix", XAValueEncoding::Hex, "0sQQ==", "", "value is not valid hex"},
    {"HexPrefixTwice", XAValueEncoding::Hex, "0x0x41", "", "value is not valid hex"},
    {"Base64WithPrefix", XAValueEncoding::Base64, "0sQUJD", "ABC", nullptr},
    {"Base64UpperPrefix", XAValueEncoding::Base64, "0SQUI=", "AB", nullptr},
    {"Base64WithoutPrefix", XAValueEncoding::Base64, "AP8Q", "\0\xff\x10"s, nullptr},
    {"Base64PrefixAlone", XAValueEncoding::Base64, "0s", "", nullptr},
    {"Base64CutShort", XAValueEncoding::Base64, "0sQUJ", "", "value is not valid base64"},
    {"Base64HexDigitsCutShort", XAValueEncoding::Base64, "0x414", "", "value is not valid base64"},
};

class Argument : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Argument, Decoded) {
    const ArgumentCase &row = GetParam();
    // Starts as null so that a refusal which leaves it alone is seen as no data below.
    CFDataRef made = nullptr;
    XAOutcome outcome = XAValueDecodeArgument(kCFAllocatorDefault, row.encoding, row.typed, &made);
    // Takes over the reference that the call hands out, so it is released in both branches and
    // also when an ASSERT returns early.
    auto data = CFRef<CFDataRef>::adopt(made);
    if (row.reason == nullptr) {
        ASSERT_TRUE(outcome.done()) << outcome.reason();
        ASSERT_TRUE(data);
        EXPECT_EQ(xatest::Bytes(data.get()), row.bytes);
    } else {
        // A refusal needs all three: the kind, so that bad input is not mistaken for lack of
        // memory, the exact message, and no data.
        EXPECT_EQ(outcome.kind, XAOutcomeKind::Refused);
        EXPECT_STREQ(outcome.reason(), row.reason);
        EXPECT_FALSE(data);
    }
}

INSTANTIATE_TEST_SUITE_P(ValueEncoding, Argument, testing::ValuesIn(kArgumentCases),
                         xatest::RowName);

// A typed value decodes into a buffer sized from its digits, each encoding at its own rate:
// every length up to a few groups past 256 bytes, and lengths around pages up to the largest
// value the kernel takes, in both encodings, with and without the prefix.
TEST(ValueEncoding, ArgumentOfEveryLengthDecodesIntoItsOwnBuffer) {
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 300; ++length) {
        lengths.push_back(length);
    }
    // One below and one above a border catch a buffer size that is rounded the wrong way.
    lengths.insert(lengths.end(), {1021, 4095, 4096, 4097, 30000, 65534, 65535, 65536});
    std::mt19937 random(25);
    for (size_t length : lengths) {
        std::string bytes(length, '\0');
        for (char &byte : bytes) {
            // The cast keeps the low eight bits of each random number, so NULs and high bytes
            // occur as well.
            byte = static_cast<char>(random());
        }
        for (XAValueEncoding encoding : {XAValueEncoding::Hex, XAValueEncoding::Base64}) {
            bool hex = encoding == XAValueEncoding::Hex;
            std::string digits = hex ? Hex(bytes) : Base64(bytes);
            // Both forms of the same digits must give the same bytes, so the buffer size has to be
            // right whether or not two characters are taken off first.
            for (const std::string &typed : {digits, XAValueEncodingPrefix(encoding) + digits}) {
                CFDataRef made = nullptr;
                XAOutcome outcome =
                    XAValueDecodeArgument(kCFAllocatorDefault, encoding, typed.c_str(), &made);
                auto data = CFRef<CFDataRef>::adopt(made);
                // The first two characters in the message tell the form with the prefix from the
                // bare one.
                ASSERT_TRUE(outcome.done()) << length << " " << typed.substr(0, 2);
                ASSERT_EQ(xatest::Bytes(data.get()), bytes) << length << " " << typed.substr(0, 2);
            }
        }
    }
}

TEST(ValueEncoding, ArgumentWithoutMemoryIsOutOfMemory) {
    for (XAValueEncoding encoding :
         {XAValueEncoding::Text, XAValueEncoding::Hex, XAValueEncoding::Base64}) {
        for (long nth = 1; nth <= 2; ++nth) {
            CFDataRef data = nullptr;
            XAFaultFailRetriedAllocation(nth);
            // "0041" is valid in all three encodings: four characters of text, the two bytes 00 41
            // in hex, or three bytes in base64. A call that gives no data can thus only have run
            // out of memory.
            XAOutcome outcome = XAValueDecodeArgument(kCFAllocatorDefault, encoding, "0041", &data);
            // Injection ends before the checks, which may allocate themselves.
            XAFaultFailAllocations(0, 0);
            if (data != nullptr) {
                // Text makes one allocation only; the second failing one was never asked for.
                EXPECT_TRUE(outcome.done());
                // No CFRef holds this reference, so it is released by hand before the next round.
                CFRelease(data);
                continue;
            }
            // Lack of memory must be reported as such and not as a value that is not valid.
            EXPECT_TRUE(outcome.outOfMemory()) << outcome.reason();
        }
    }
}

TEST(ValueEncoding, Names) {
    XAValueEncoding encoding = XAValueEncoding::Text;
    EXPECT_TRUE(XAValueEncodingFromName("hex", &encoding));
    EXPECT_EQ(encoding, XAValueEncoding::Hex);
    EXPECT_TRUE(XAValueEncodingFromName("base64", &encoding));
    EXPECT_EQ(encoding, XAValueEncoding::Base64);
    // Asked last, when the variable holds Base64, so the check sees a value really stored and not
    // the initial Text.
    EXPECT_TRUE(XAValueEncodingFromName("text", &encoding));
    EXPECT_EQ(encoding, XAValueEncoding::Text);
    // Names match exactly: upper case, a cut name, a trailing space and a value prefix are all
    // refused.
    for (const char *other : {"HEX", "", "base", "base64 ", "0x"}) {
        EXPECT_FALSE(XAValueEncodingFromName(other, &encoding)) << other;
    }
}

} // namespace
