// The dump writer: the escapes of paths and names, the form of each value in each encoding,
// blocks only for files with attributes, and every line handed on as soon as it is complete.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "XADumpTestSupport.h"
#include "formats/XADumpText.h"
#include "formats/XADumpWriter.h"
#include "support/XATableRows.h"

namespace {

using namespace std::string_literals;
using xatest::PieceSink;

// Attributes are kept as an ordered list of pairs, because the dump must show them in the order
// they were written. Each part is a std::string so that it can hold NULs and bytes that are not
// UTF-8.
struct DumpedFile {
    std::string path;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// Runs the full call order, beginFile, the attributes, endFile, on one writer for all the files,
// so state that leaks from one file into the next shows in the result. The sink is declared first
// and so outlives the writer that hands pieces to it.
std::string Dump(XAValueEncoding encoding, const std::vector<DumpedFile> &files) {
    PieceSink sink;
    XADumpWriter writer(sink.sink(), encoding);
    for (const DumpedFile &file : files) {
        writer.beginFile(file.path.data(), file.path.size());
        for (const auto &[name, value] : file.attributes) {
            // Sizes go along with the pointers, so a value such as "ab\0" arrives as three bytes
            // and does not end at its NUL.
            writer.writeAttribute(name.data(), name.size(),
                                  reinterpret_cast<const uint8_t *>(value.data()), value.size());
        }
        // Called for a file without attributes too; the writer itself has to leave such a file
        // out.
        writer.endFile();
    }
    // Read while the writer still exists, so the text holds only what the writer handed on by the
    // last endFile, not what its destructor might add.
    return sink.text();
}

std::string AllBytes() {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        // Values from 128 up may turn negative where char is signed, but the bit pattern is the
        // byte wanted.
        all += static_cast<char>(byte);
    }
    return all;
}

// ---- One attribute of one file: its line in the dump

struct LineCase {
    const char *name;
    XAValueEncoding encoding;
    // The three inputs are byte strings. A literal with a NUL inside needs the s suffix in the
    // table, since conversion from a plain literal stops at the first NUL.
    std::string path;
    std::string attribute;
    std::string value;
    std::string dump;
};

// GoogleTest finds this overload through the type's namespace and prints the name for a failed
// row, not the raw bytes of the struct.
void PrintTo(const LineCase &row, std::ostream *os) {
    *os << row.name;
}

constexpr XAValueEncoding kText = XAValueEncoding::Text;
constexpr XAValueEncoding kHex = XAValueEncoding::Hex;
constexpr XAValueEncoding kBase64 = XAValueEncoding::Base64;

// Each expected dump is the whole output: the "# file: " line, one attribute line and the blank
// line that ends the block. Escapes are a backslash and three octal digits, so "=" (0x3d) in a
// name becomes \075 and "\" (0x5c) becomes \134. In a base64 row, "ab\0" is 61 62 00, which gives
// the digits YWIA after the prefix 0s.
const LineCase kLineCases[] = {
    // Values in the default encoding: text when it reads back exactly, else base64.
    {"Text", kText, "f", "user.a", "hello", "# file: f\nuser.a=\"hello\"\n\n"},
    {"EmptyIsTwoQuotes", kText, "f", "user.a", "", "# file: f\nuser.a=\"\"\n\n"},
    {"QuotesAndBackslashesEscaped", kText, "f", "user.a", "say \"hi\" \\ \\\\",
     "# file: f\nuser.a=\"say \\\"hi\\\" \\\\ \\\\\\\\\"\n\n"},
    {"TextThatLooksLikeHexStaysText", kText, "f", "user.a", "0x41",
     "# file: f\nuser.a=\"0x41\"\n\n"},
    {"UTF8AsItIs", kText, "f", "user.a", "h\xc3\xa9llo \xe2\x82\xac\xf0\x9f\x98\x80",
     "# file: f\nuser.a=\"h\xc3\xa9llo \xe2\x82\xac\xf0\x9f\x98\x80\"\n\n"},
    {"SpacesKept", kText, "f", "user.a", " a  b ", "# file: f\nuser.a=\" a  b \"\n\n"},
    {"TrailingNulIsBase64", kText, "f", "user.a", "ab\0"s, "# file: f\nuser.a=0sYWIA\n\n"},
    {"NulRunIsBase64", kText, "f", "user.a", "a\0\0\0b"s, "# file: f\nuser.a=0sYQAAAGI=\n\n"},
    {"NewlineIsBase64", kText, "f", "user.a", "a\nb", "# file: f\nuser.a=0sYQpi\n\n"},
    {"TabIsBase64", kText, "f", "user.a", "a\tb", "# file: f\nuser.a=0sYQli\n\n"},
    {"DelIsBase64", kText, "f", "user.a", "a\x7f", "# file: f\nuser.a=0sYX8=\n\n"},
    {"NotUTF8IsBase64", kText, "f", "user.a", "\xff", "# file: f\nuser.a=0s/w==\n\n"},
    {"OverlongIsBase64", kText, "f", "user.a", "\xc0\xaf", "# file: f\nuser.a=0swK8=\n\n"},
    {"SurrogateIsBase64", kText, "f", "user.a", "\xed\xa0\x80", "# file: f\nuser.a=0s7aCA\n\n"},
    {"CutSequenceIsBase64", kText, "f", "user.a", "ab\xe2\x82", "# file: f\nuser.a=0sYWLigg==\n\n"},
    // Every value in the chosen encoding, empty ones too.
    {"HexText", kHex, "f", "user.a", "hello", "# file: f\nuser.a=0x68656c6c6f\n\n"},
    {"HexEmpty", kHex, "f", "user.a", "", "# file: f\nuser.a=0x\n\n"},
    {"HexBinary", kHex, "f", "user.a", "\0\xff\x10"s, "# file: f\nuser.a=0x00ff10\n\n"},
    {"Base64Text", kBase64, "f", "user.a", "hello", "# file: f\nuser.a=0saGVsbG8=\n\n"},
    {"Base64Empty", kBase64, "f", "user.a", "", "# file: f\nuser.a=0s\n\n"},
    // Names: controls, DEL, "\", "=" and a leading "#" escaped; other bytes as they are.
    {"NameWithEquals", kText, "f", "user.a=b", "v", "# file: f\nuser.a\\075b=\"v\"\n\n"},
    {"NameWithBackslash", kText, "f", "user.a\\b", "v", "# file: f\nuser.a\\134b=\"v\"\n\n"},
    {"NameWithControls", kText, "f", "user.\n\t\x01\x1f\x7f", "v",
     "# file: f\nuser.\\012\\011\\001\\037\\177=\"v\"\n\n"},
    {"NameLeadingHash", kText, "f", "#user.a", "v", "# file: f\n\\043user.a=\"v\"\n\n"},
    {"NameOtherBytesAsTheyAre", kText, "f", "user.# \"\xff\xc3\xa9", "v",
     "# file: f\nuser.# \"\xff\xc3\xa9=\"v\"\n\n"},
    // Paths: controls, DEL and "\" escaped; "=" and "#" are plain there.
    {"PathWithNewlineAndBackslash", kText, "d/a\nb\\c", "user.a", "v",
     "# file: d/a\\012b\\134c\nuser.a=\"v\"\n\n"},
    {"PathOtherBytesAsTheyAre", kText, " #a=b \xff\"", "user.a", "v",
     "# file:  #a=b \xff\"\nuser.a=\"v\"\n\n"},
    {"PathWithTabCarriageReturnAndDel", kText, "a\t\r\x7f", "user.a", "v",
     "# file: a\\011\\015\\177\nuser.a=\"v\"\n\n"},
};

class Line : public testing::TestWithParam<LineCase> {};

TEST_P(Line, Written) {
    const LineCase &row = GetParam();
    // The nested braces build a list of one file with one attribute, so the comparison also covers
    // the header and the closing blank line.
    EXPECT_EQ(Dump(row.encoding, {{row.path, {{row.attribute, row.value}}}}), row.dump);
}

INSTANTIATE_TEST_SUITE_P(DumpWriter, Line, testing::ValuesIn(kLineCases), xatest::RowName);

TEST(DumpWriter, EveryByteValueIsBase64InTheDefaultEncoding) {
    std::string dump = Dump(kText, {{"f", {{"user.all", AllBytes()}}}});
    std::string expected = "# file: f\nuser.all=0s";
    // 256 bytes are 85 groups of three and one byte over, so the digits fill 86 groups of four,
    // 344 characters, with two of them padding.
    std::string digits(XABase64DigitsLength(256), '?');
    // The temporary string lives until the end of this full expression, so its pointer is valid
    // for the whole call.
    XAWriteBase64Digits(reinterpret_cast<const uint8_t *>(AllBytes().data()), 256, digits.data());
    EXPECT_EQ(dump, expected + digits + "\n\n");
}

TEST(DumpWriter, BlocksOnlyForFilesWithAttributes) {
    // Files without attributes stand both first and between two others, so a header left over from
    // either would appear in front of the next block.
    EXPECT_EQ(Dump(kText, {{"empty", {}},
                           {"a", {{"user.x", "1"}, {"user.y", ""}}},
                           {"also-empty", {}},
                           {"b", {{"user.z", "2"}}}}),
              "# file: a\nuser.x=\"1\"\nuser.y=\"\"\n\n# file: b\nuser.z=\"2\"\n\n");
}

TEST(DumpWriter, EachLineReachesTheSinkWhenItIsComplete) {
    PieceSink sink;
    XADumpWriter writer(sink.sink(), kText);
    writer.beginFile("f", 1);
    // A started file alone gives no output: whether it gets a block is known only when its first
    // attribute comes.
    EXPECT_EQ(sink.text(), "");
    // The first attribute brings out the held header together with its own line.
    writer.writeAttribute("user.a", 6, reinterpret_cast<const uint8_t *>("1"), 1);
    EXPECT_EQ(sink.text(), "# file: f\nuser.a=\"1\"\n");
    // A long value goes in pieces, all of them handed on by the end of its line.
    std::string big(100000, 'x');
    // At 100000 bytes the value is far longer than one piece. Only the joined text is compared, so
    // the test does not fix where the pieces are cut.
    writer.writeAttribute("user.b", 6, reinterpret_cast<const uint8_t *>(big.data()), big.size());
    EXPECT_EQ(sink.text(), "# file: f\nuser.a=\"1\"\nuser.b=\"" + big + "\"\n");
    // Ending the file adds nothing but the blank line, as the attribute lines were already out.
    writer.endFile();
    EXPECT_EQ(sink.text(), "# file: f\nuser.a=\"1\"\nuser.b=\"" + big + "\"\n\n");
}

// ---- Which values are text

struct TextCase {
    const char *name;
    std::string value;
    // The answer expected from XADumpValueIsText for the value.
    bool text;
};

void PrintTo(const TextCase &row, std::ostream *os) {
    *os << row.name;
}

// An empty value expects false here, yet the dump of one is two quotes, so false does not by
// itself mean base64. Bad bytes also stand after 13, 21 and 40 plain letters, where a check that
// looks only at the start, or skips ahead over ASCII, would miss them. The C1 control U+0085
// counts as text because only controls below 0x20 and DEL are ruled out among well-formed
// characters.
const TextCase kTextCases[] = {
    {"Empty", "", false},
    {"Ascii", "hello, world ~!", true},
    {"LongAscii", std::string(1000, 'a'), true},
    {"ControlDeepInLongAscii", std::string(13, 'a') + "\x1b" + std::string(30, 'a'), false},
    {"DelDeepInLongAscii", std::string(21, 'a') + "\x7f" + std::string(30, 'a'), false},
    {"Nul", "\0"s, false},
    {"TrailingNul", "abc\0"s, false},
    {"Tab", "a\tb", false},
    {"Escape", "\x1b[31m", false},
    {"Unit1F", "\x1f", false},
    {"SpaceIsText", " ", true},
    {"TwoByte", "caf\xc3\xa9", true},
    {"ThreeByte", "\xe2\x82\xac", true},
    {"FourByte", "\xf0\x9f\x98\x80", true},
    {"HighestCodePoint", "\xf4\x8f\xbf\xbf", true},
    {"BeyondHighestCodePoint", "\xf4\x90\x80\x80", false},
    {"C1ControlIsWellFormed", "\xc2\x85", true},
    {"Overlong", "\xc0\x80", false},
    {"OverlongThreeByte", "\xe0\x80\xaf", false},
    {"Surrogate", "\xed\xb0\x80", false},
    {"CutAtTheEnd", "abc\xe2\x82", false},
    {"StrayContinuation", "a\x80", false},
    {"NonUTF8AfterALongAsciiRun", std::string(40, 'a') + "\xff", false},
};

class Text : public testing::TestWithParam<TextCase> {};

TEST_P(Text, Decided) {
    const TextCase &row = GetParam();
    EXPECT_EQ(
        XADumpValueIsText(reinterpret_cast<const uint8_t *>(row.value.data()), row.value.size()),
        row.text);
}

INSTANTIATE_TEST_SUITE_P(DumpWriter, Text, testing::ValuesIn(kTextCases), xatest::RowName);

} // namespace
