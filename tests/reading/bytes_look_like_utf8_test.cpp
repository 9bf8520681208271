// The byte test that decides whether a value is text: each byte judged alone, wherever it
// stands, also inside and after the runs of ASCII that the test passes over a word at a time.
#include <gtest/gtest.h>

#include <string>

#include "reading/XABytesLookLikeUTF8.h"

namespace {

bool LooksLikeUTF8(const std::string &bytes) {
    return XABytesLookLikeUTF8(reinterpret_cast<const uint8_t *>(bytes.data()),
                               static_cast<CFIndex>(bytes.size()));
}

// Every byte value, alone: only 0xc0, 0xc1 and 0xf5 to 0xff are refused.
TEST(BytesLookLikeUTF8, EachByteValueAlone) {
    for (int byte = 0; byte < 256; ++byte) {
        bool refused = byte == 0xc0 || byte == 0xc1 || byte > 0xf4;
        EXPECT_EQ(LooksLikeUTF8(std::string(1, static_cast<char>(byte))), !refused) << byte;
    }
}

// The edges, at every position of an ASCII text long enough for two of the vector steps (64
// bytes), the word-wide steps (32 and 8 bytes) and the bytes after them: 0xf4 passes and 0xf5 is
// refused wherever it stands, and the last code point passes.
TEST(BytesLookLikeUTF8, EdgesAtEveryPosition) {
    for (size_t at = 0; at <= 176; ++at) {
        std::string text(184, 'a');
        text[at] = '\xf4';
        EXPECT_TRUE(LooksLikeUTF8(text)) << at;
        text[at] = '\xf5';
        EXPECT_FALSE(LooksLikeUTF8(text)) << at;
        text.replace(at, 4, "\xf4\x8f\xbf\xbf");
        EXPECT_TRUE(LooksLikeUTF8(text)) << at;
        EXPECT_FALSE(LooksLikeUTF8(text.substr(0, at + 1) + "\xc0")) << at;
        // A run of ASCII between bytes that are not: the byte after the run is judged too.
        std::string run(at + 2, 'a');
        run.front() = '\xf4';
        run.back() = '\xf5';
        EXPECT_FALSE(LooksLikeUTF8(run)) << at;
    }
    EXPECT_TRUE(LooksLikeUTF8(""));
}

} // namespace
