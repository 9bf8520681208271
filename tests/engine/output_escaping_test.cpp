// How outside text is shown on a stream that escapes (a terminal) and on one that does not.
#include <gtest/gtest.h>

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

const EscapeCase kEscapeCases[] = {
    {"Plain", "user.name", "user.name"},
    {"C0AndDel", "\x01\x09\x0a\x1b\x1f\x7f", "\\x01\\x09\\x0a\\x1b\\x1f\\x7f"},
    {"C1Pairs", "\xc2\x80-\xc2\x9b-\xc2\x9f", "\\u0080-\\u009b-\\u009f"},
    // Printable text beyond ASCII, the backslash and bytes that are not UTF-8 stay as they are.
    {"OtherBytesAsTheyAre", "\xc2\xa0\xc3\xa9\\x1b\x9b\xc2", "\xc2\xa0\xc3\xa9\\x1b\x9b\xc2"},
    // Longer than the shown text's own room: the whole text still comes out.
    {"Long", kLong + "\x1b" + kLong, kLong + "\\x1b" + kLong},
};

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
