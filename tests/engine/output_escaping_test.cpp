// How outside text is shown on a stream that escapes (a terminal) and on one that does not.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/XAOutput.h"
#include "support/XAOutputCapture.h"

namespace {

struct EscapeCase {
    const char *label;
    std::string text;
    std::string shown;
};

const std::string kLong(300, 'p');
// The room a shown text has of its own, its NUL included.
constexpr size_t kInlineRoom = 256;
const std::string kFill(kInlineRoom, 'p');

const EscapeCase kEscapeCases[] = {
    {"Plain", "user.name", "user.name"},
    {"C0AndDel", "\x01\x09\x0a\x1b\x1f\x7f", "\\x01\\x09\\x0a\\x1b\\x1f\\x7f"},
    {"C1Pairs", "\xc2\x80-\xc2\x9b-\xc2\x9f", "\\u0080-\\u009b-\\u009f"},
    // Printable text beyond ASCII and the backslash stay as they are: a no-break space, an e
    // with acute, a right-to-left mark (which reorders nothing after it), the last code point.
    {"PrintableAsItIs", "\xc2\xa0\xc3\xa9\\x1b\xe2\x80\x8f\xf4\x8f\xbf\xbf",
     "\xc2\xa0\xc3\xa9\\x1b\xe2\x80\x8f\xf4\x8f\xbf\xbf"},
    // A lone C1 byte (a control to an 8-bit terminal), a cut pair at the end.
    {"StrayBytes",
     "a\x9b"
     "b\xc2",
     "a\\x9b"
     "b\\xc2"},
    // Overlong forms, a surrogate, past U+10FFFF, bytes that never lead: each byte escaped.
    {"NotWellFormed", "\xc0\xaf|\xe0\x80\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xf5|\xff",
     "\\xc0\\xaf|\\xe0\\x80\\xaf|\\xed\\xa0\\x80|\\xf4\\x90\\x80\\x80|\\xf5|\\xff"},
    // A three-byte sequence cut by the next character: its bytes escaped, the character kept.
    {"CutSequence",
     "\xe2\x82"
     "a\xe2\x82\xac",
     "\\xe2\\x82"
     "a\xe2\x82\xac"},
    // The bidirectional embeddings, overrides and isolates, and the separators; their
    // neighbours U+2027, U+202F, U+2065 and U+206A stay as they are.
    {"BidiAndSeparators",
     "\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9"
     "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
     "\\u2028\\u2029\\u202a\\u202e\\u2066\\u2069"
     "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    // Shown forms one byte short of the text's own room, exactly as long, one byte longer, and
    // one whose last escape ends right at it: each comes out whole.
    {"ShownFillsTheRoomButOne", kFill.substr(5) + "\x1b", kFill.substr(5) + "\\x1b"},
    {"ShownAsLongAsTheRoom", kFill.substr(4) + "\x1b", kFill.substr(4) + "\\x1b"},
    {"ShownOneLongerThanTheRoom", kFill.substr(3) + "\x1b", kFill.substr(3) + "\\x1b"},
    {"CodePointEndsAtTheRoom", kFill.substr(6) + "\xe2\x80\xae", kFill.substr(6) + "\\u202e"},
    // Longer than the shown text's own room: the whole text still comes out.
    {"Long", kLong + "\x1b" + kLong, kLong + "\\x1b" + kLong},
};

void PrintTo(const EscapeCase &row, std::ostream *os) {
    *os << row.label;
}

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, ShownOnTerminalAsIsElsewhere) {
    const EscapeCase &row = GetParam();
    xatest::OutputCapture capture;
    XAOutput &output = capture.output();
    output.setEscaping(true, false);
    EXPECT_EQ(output.shownLength(XAOutputStream::Results, row.text.c_str()), row.shown.size());
    EXPECT_EQ(output.shownLength(XAOutputStream::Messages, row.text.c_str()), row.text.size());
    output.print(XAOutputStream::Results, "[%s]\n", row.text.c_str());
    output.text(XAOutputStream::Results, row.text.data(), row.text.size());
    output.print(XAOutputStream::Messages, "[%s]\n", row.text.c_str());
    EXPECT_EQ(capture.results(), "[" + row.shown + "]\n" + row.shown);
    EXPECT_EQ(capture.messages(), "[" + row.text + "]\n");
}

INSTANTIATE_TEST_SUITE_P(Output, Escaping, ::testing::ValuesIn(kEscapeCases),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
