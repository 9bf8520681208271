// The text buffer between the writers and their sink: nothing lost or reordered, no piece that
// cuts a UTF-8 sequence, encoded values that match the one-piece encoders at any offset.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "XADumpTestSupport.h"
#include "formats/XATextBuffer.h"
#include "formats/XAValueEncoding.h"
#include "runtime/XAUTF8.h"

namespace {

using xatest::PieceSink;

// Whether text is a run of whole UTF-8 sequences.
bool WholeSequences(const std::string &text) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    auto count = static_cast<CFIndex>(text.size());
    for (CFIndex at = 0; at < count;) {
        CFIndex length = XAUTF8SequenceLength(bytes + at, count - at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string RandomBytes(size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char &byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

TEST(TextBuffer, PiecesNeverCutAUTF8Sequence) {
    // Characters of every length, so that the 4 KiB pieces fall inside each kind of sequence.
    const std::string characters[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                      "\xc2\x85"};
    std::mt19937 random(7);
    std::string text;
    while (text.size() < 50000) {
        text += characters[random() % 5];
    }
    PieceSink sink;
    {
        XATextBuffer out(sink.sink());
        out.put(text.data(), text.size());
    }
    ASSERT_GT(sink.pieces.size(), 10u);
    for (const std::string &piece : sink.pieces) {
        ASSERT_TRUE(WholeSequences(piece));
        ASSERT_LE(piece.size(), 4096u);
    }
    EXPECT_EQ(sink.text(), text);
}

TEST(TextBuffer, AnyBytesGoThroughInOrder) {
    // Bytes that are not UTF-8 (cut sequences, stray continuation bytes) pass whole too, put in
    // pieces of every size.
    std::string bytes = RandomBytes(30000, 3);
    PieceSink sink;
    {
        XATextBuffer out(sink.sink());
        std::mt19937 random(5);
        for (size_t at = 0; at < bytes.size();) {
            size_t take = std::min<size_t>(random() % 5000, bytes.size() - at);
            if (take == 1) {
                out.put(bytes[at]);
            } else {
                out.put(bytes.data() + at, take);
            }
            at += take;
        }
    }
    EXPECT_EQ(sink.text(), bytes);
}

TEST(TextBuffer, EncodedValuesMatchTheWholeEncodingAtAnyOffset) {
    // Hex and base64 as the one-piece encoders write them; text as the bytes are.
    std::string value = RandomBytes(70000, 11);
    const auto *bytes = reinterpret_cast<const uint8_t *>(value.data());
    std::string hex(XAHexDigitsLength(value.size()), '?');
    XAWriteHexDigits(bytes, value.size(), hex.data());
    std::string base64(XABase64DigitsLength(value.size()), '?');
    XAWriteBase64Digits(bytes, value.size(), base64.data());
    // What stands before the value shifts where the buffer's pieces end; a cut UTF-8 sequence
    // before it is held back a little.
    for (const std::string &before :
         {std::string(), std::string("name="), std::string(4093, 'n'), std::string("\xe2\x82")}) {
        for (size_t length :
             {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{3073}, value.size()}) {
            PieceSink sink;
            {
                XATextBuffer out(sink.sink());
                out.put(before.data(), before.size());
                out.putEncoded(XAValueEncoding::Hex, bytes, length);
                out.put('\n');
                out.putEncoded(XAValueEncoding::Base64, bytes, length);
                out.put('\n');
                out.putEncoded(XAValueEncoding::Text, bytes, length);
            }
            std::string base64OfLength(XABase64DigitsLength(length), '?');
            XAWriteBase64Digits(bytes, length, base64OfLength.data());
            std::string expected = before;
            expected += "0x";
            expected += hex.substr(0, 2 * length);
            expected += "\n0s";
            expected += base64OfLength;
            expected += '\n';
            expected += value.substr(0, length);
            ASSERT_EQ(sink.text(), expected) << before.size() << " " << length;
        }
    }
    EXPECT_EQ(base64.size(), (value.size() + 2) / 3 * 4);
}

TEST(TextBuffer, NothingReachesTheSinkBeforeAFlush) {
    PieceSink sink;
    XATextBuffer out(sink.sink());
    out.put("line", 4);
    EXPECT_TRUE(sink.pieces.empty());
    out.flush();
    out.flush();
    ASSERT_EQ(sink.pieces.size(), 1u);
    EXPECT_EQ(sink.pieces[0], "line");
}

} // namespace
