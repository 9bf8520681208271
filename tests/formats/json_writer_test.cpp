// The JSON writer: every character at the edges of the escaped ranges, the bytes that are not
// UTF-8, the encodings, the commas of nesting, lengths around the room reserved for escapes, and
// a failed allocation that must show as a failure.
#include <gtest/gtest.h>

#include <string>

#include "XAFaultMalloc.h"
#include "formats/XAJSONWriter.h"

namespace {

// The text that one member "v" of an object gives for bytes in encoding.
std::string Member(const std::string &bytes, XAValueEncoding encoding = XAValueEncoding::Text) {
    // Declared before the writer, which keeps writing through the pointer to it.
    XAGrowableArray<char> out;
    XAJSONWriter writer(&out);
    writer.beginObject();
    // The writer picks the member's name along with its form: "v" for text, "v_hex" or "v_base64"
    // for digits. Bytes that are not UTF-8 take the base64 form even when text is asked for.
    writer.encodedMember("v", encoding, reinterpret_cast<const uint8_t *>(bytes.data()),
                         bytes.size());
    writer.endObject();
    // An EXPECT and not an ASSERT, since an ASSERT returns without a value and does not compile in
    // a function that returns one.
    EXPECT_FALSE(writer.failed());
    // Built from pointer and count, so nothing relies on a NUL at the end of the array.
    return {out.data(), out.count()};
}

struct Row {
    // Shown with a failed comparison to tell which row it was.
    const char *why;
    std::string bytes;
    std::string json;
};

TEST(JSONWriter, EscapesExactlyTheCharactersATerminalOrAParserActsOn) {
    const Row rows[] = {
        {"empty", "", R"({"v":""})"},
        {"NUL", std::string(1, '\0'), R"({"v":"\u0000"})"},
        {"last C0 control", "\x1f", R"({"v":"\u001f"})"},
        {"space", " ", R"({"v":" "})"},
        {"quote and backslash", "\"\\", R"({"v":"\"\\"})"},
        {"newline and tab", "\n\t", R"({"v":"\u000a\u0009"})"},
        {"tilde", "~", R"({"v":"~"})"},
        {"DEL", "\x7f", R"({"v":"\u007f"})"},
        {"first C1 control", "\xc2\x80", R"({"v":"\u0080"})"},
        {"last C1 control", "\xc2\x9f", R"({"v":"\u009f"})"},
        {"no-break space", "\xc2\xa0", "{\"v\":\"\xc2\xa0\"}"},
        {"before the line separator", "\xe2\x80\xa7", "{\"v\":\"\xe2\x80\xa7\"}"},
        {"line separator", "\xe2\x80\xa8", R"({"v":"\u2028"})"},
        {"paragraph separator", "\xe2\x80\xa9", R"({"v":"\u2029"})"},
        {"right-to-left override", "\xe2\x80\xae", R"({"v":"\u202e"})"},
        {"narrow no-break space", "\xe2\x80\xaf", "{\"v\":\"\xe2\x80\xaf\"}"},
        {"before the isolates", "\xe2\x81\xa5", "{\"v\":\"\xe2\x81\xa5\"}"},
        {"first isolate", "\xe2\x81\xa6", R"({"v":"\u2066"})"},
        {"pop directional isolate", "\xe2\x81\xa9", R"({"v":"\u2069"})"},
        {"after the isolates", "\xe2\x81\xaa", "{\"v\":\"\xe2\x81\xaa\"}"},
        {"U+FFFF", "\xef\xbf\xbf", "{\"v\":\"\xef\xbf\xbf\"}"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", "{\"v\":\"\xf4\x8f\xbf\xbf\"}"},
        {"text around escapes",
         "a\x01"
         "b\xc2\x85"
         "c",
         R"({"v":"a\u0001b\u0085c"})"},
        {"a byte above F4", "ok\xff", R"({"v_base64":"b2v/"})"},
        {"an overlong NUL", "\xc0\x80", R"({"v_base64":"wIA="})"},
        {"a surrogate", "\xed\xa0\x80", R"({"v_base64":"7aCA"})"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", R"({"v_base64":"9JCAgA=="})"},
        {"a lone continuation byte", "\x80", R"({"v_base64":"gA=="})"},
        {"a sequence cut short", "\xe2\x82", R"({"v_base64":"4oI="})"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(Member(row.bytes), row.json) << row.why;
    }
}

TEST(JSONWriter, EncodingsGiveEveryValueInTheirDigits) {
    EXPECT_EQ(Member("A\xff\n", XAValueEncoding::Hex), R"({"v_hex":"41ff0a"})");
    // Empty values keep the suffix of the chosen encoding; only an empty value in the text form is
    // a plain "v".
    EXPECT_EQ(Member("", XAValueEncoding::Hex), R"({"v_hex":""})");
    EXPECT_EQ(Member("text", XAValueEncoding::Base64), R"({"v_base64":"dGV4dA=="})");
    EXPECT_EQ(Member("", XAValueEncoding::Base64), R"({"v_base64":""})");
}

// The digits are written in pieces of 4096: lengths around a piece give the one-piece encoding.
TEST(JSONWriter, EncodedValuesAroundThePieces) {
    // 2048 bytes make exactly 4096 hex digits and 3072 bytes exactly 4096 base64 digits; 6144
    // bytes fill two base64 pieces. The neighbours on both sides leave a piece just short or spill
    // a little into the next.
    for (size_t length : {2047, 2048, 2049, 3071, 3072, 3073, 4097, 6143, 6144, 6145}) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i) {
            // 131 is odd, so the low byte runs through all 256 values before it repeats: 7, 138,
            // 13 and so on.
            bytes[i] = static_cast<char>(i * 131 + 7);
        }
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
        std::string hex(XAHexDigitsLength(length), '\0');
        XAWriteHexDigits(data, length, hex.data());
        std::string base64(XABase64DigitsLength(length), '\0');
        XAWriteBase64Digits(data, length, base64.data());
        EXPECT_EQ(Member(bytes, XAValueEncoding::Hex), R"({"v_hex":")" + hex + R"("})") << length;
        EXPECT_EQ(Member(bytes, XAValueEncoding::Base64), R"({"v_base64":")" + base64 + R"("})")
            << length;
        // 0xff never occurs in UTF-8, so the default encoding must fall back to base64 for this
        // value, now one byte longer.
        bytes.push_back('\xff');
        std::string notText(XABase64DigitsLength(length + 1), '\0');
        XAWriteBase64Digits(reinterpret_cast<const uint8_t *>(bytes.data()), length + 1,
                            notText.data());
        EXPECT_EQ(Member(bytes), R"({"v_base64":")" + notText + R"("})") << length;
    }
}

TEST(JSONWriter, CommasBetweenTheValuesOfEachLevel) {
    XAGrowableArray<char> out;
    XAJSONWriter writer(&out);
    writer.beginObject();
    writer.key("list");
    writer.beginArray();
    // UINT64_MAX would lose digits in a double and turn negative as a signed number, so it shows
    // that the full unsigned range is kept.
    for (uint64_t number : {uint64_t{0}, uint64_t{65535}, UINT64_MAX}) {
        writer.number(number);
    }
    // The empty object and array must get a comma in front but none inside, and after each one
    // closes the writer must be back at the comma state of the outer list.
    writer.beginObject();
    writer.endObject();
    writer.beginArray();
    writer.endArray();
    writer.null();
    writer.endArray();
    // The list was the object's first member, so this key needs a comma although the last call
    // closed an array.
    writer.key("name");
    writer.string(reinterpret_cast<const uint8_t *>("x"), 1);
    writer.endObject();
    EXPECT_EQ(std::string(out.data(), out.count()),
              R"({"list":[0,65535,18446744073709551615,{},[],null],"name":"x"})");
}

// The room reserved for a string is six bytes a byte, trimmed after: at every length, controls
// (the longest escapes) and plain bytes come out whole, also after a failed UTF-8 attempt.
TEST(JSONWriter, EveryLengthAroundTheReservedRoom) {
    for (size_t length = 0; length <= 70; ++length) {
        std::string controls(length, '\x01');
        std::string escaped;
        for (size_t i = 0; i < length; ++i) {
            escaped += "\\u0001";
        }
        // Each control grows to six characters, so these strings use the reserved room to its end:
        // 70 bytes become 420.
        EXPECT_EQ(Member(controls), R"({"v":")" + escaped + R"("})") << length;
        // Plain letters use one sixth of the room; if the rest were not trimmed, it would stand
        // between the text and the closing quote.
        EXPECT_EQ(Member(std::string(length, 'a')),
                  R"({"v":")" + std::string(length, 'a') + R"("})")
            << length;
        // The bad byte comes last, after controls that a text attempt may already have escaped, so
        // that output has to be taken back before the base64 is written.
        std::string binary = std::string(length, '\x01') + "\xff";
        std::string json = Member(binary);
        // 13 is the length of the opening up to and including the quote before the digits.
        EXPECT_EQ(json.substr(0, 13), R"({"v_base64":")") << length;
        // The value has length + 1 bytes, and adding 2 before the division rounds up to whole
        // groups of three. For length 0 that is 3 / 3 * 4 = 4 digits, and with 13 before and 2
        // after, 19 characters.
        EXPECT_EQ(json.size(), 13 + (length + 1 + 2) / 3 * 4 + 2) << length;
        // A backslash is no base64 digit, so finding one would mean that escapes of the text
        // attempt were left behind.
        EXPECT_EQ(json.find("\\u"), std::string::npos) << length;
    }
}

TEST(JSONWriter, AFailedAllocationIsAFailure) {
    for (long nth = 1; nth <= 6; ++nth) {
        XAGrowableArray<char> out;
        XAJSONWriter writer(&out);
        XAFaultFailAllocations(nth, 2);
        writer.beginObject();
        // A control followed by a byte that is not UTF-8 leads through the text form and the
        // base64 form in one member.
        writer.bytesMember("file", reinterpret_cast<const uint8_t *>("\x01\xff"), 2);
        writer.encodedMember("v", XAValueEncoding::Hex, reinterpret_cast<const uint8_t *>("abc"),
                             3);
        writer.endObject();
        // Taken before the checks below, so that allocations made by the test framework do not
        // count.
        const long made = XAFaultAllocationCount();
        XAFaultFailAllocations(0, 0);
        // When nth lies past the allocations made, no failure happened and the writer must report
        // success. The loop may therefore run further than the writer allocates.
        if (nth <= made) {
            // No call in between was checked, so a failure has to stick until the end, even if
            // later allocations succeed.
            EXPECT_TRUE(writer.failed()) << nth;
        } else {
            EXPECT_FALSE(writer.failed()) << nth;
        }
    }
}

} // namespace
