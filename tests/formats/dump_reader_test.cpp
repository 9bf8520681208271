// The dump reader: every value form and escape that the common tools and our writer use, the
// lines that are not part of the format (each reported once, with its number, and never an
// attribute given to the wrong file), lines past the limit, and reading in bounded memory from
// a descriptor however the bytes arrive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "XADumpTestSupport.h"
#include "XAFaultMalloc.h"
#include "formats/XADumpReader.h"
#include "formats/XADumpWriter.h"
#include "support/XATableRows.h"
#include "support/XATempDir.h"

namespace {

using namespace std::string_literals;
using xatest::ReadAll;
using Events = std::vector<std::string>;

// One dump and the lines that ReadAll must make of it. Refused lines stand among the events in
// reading order, so a row also fixes that reading goes on after an error.
struct ReadCase {
    const char *name;
    // A std::string, not a char pointer, so that a row written with the s suffix can hold a NUL
    // byte in the middle of its dump.
    std::string dump;
    // In the form of Render and RenderRefused: the number is the line of the dump, counted from 1,
    // and blank lines and comments count too although they give no event.
    Events events;
};

// googletest finds this by argument-dependent lookup when it prints a row; without it a failing
// row would be shown as the raw bytes of the struct.
void PrintTo(const ReadCase &row, std::ostream *os) {
    *os << row.name;
}

// Backslashes are escaped twice here: once for C++ and, on the expected side, once more by
// Visible, which shows a backslash as \x5c. In QuotedEscapes the dump holds \12x, which is read as
// byte 0x0A and then x, and is expected as \x0ax. Quoted values take octal escapes of one to three
// digits, while names need exactly three: \75 in a name stays as it is written, and \075 becomes
// "=", which then does not end the name.
const ReadCase kReadCases[] = {
    // ---- Value forms
    {"QuotedText", "# file: f\nuser.a=\"hello world\"\n", {"1 file f", "2 f: user.a=hello world"}},
    {"QuotedEscapes",
     "# file: f\nuser.a=\"q\\\" b\\\\ nul\\000 nl\\012 one\\1 two\\12x high\\377\"\n",
     {"1 file f", "2 f: user.a=q\" b\\x5c nul\\x00 nl\\x0a one\\x01 two\\x0ax high\\xff"}},
    {"QuotedOtherBackslashStays",
     "# file: f\nuser.a=\"C:\\temp\\8\"\n",
     {"1 file f", "2 f: user.a=C:\\x5ctemp\\x5c8"}},
    {"QuotedRawBytesAsTheyAre",
     "# file: f\nuser.a=\"\t\x01\xff\x7f=\"\n",
     {"1 file f", "2 f: user.a=\\x09\\x01\\xff\\x7f="}},
    {"EmptyQuotes", "# file: f\nuser.a=\"\"\n", {"1 file f", "2 f: user.a="}},
    {"NothingAfterEquals", "# file: f\nuser.a=\n", {"1 file f", "2 f: user.a="}},
    {"Hex",
     "# file: f\nuser.a=0x00ff41\nuser.b=0XaBcD\nuser.c=0x\n",
     {"1 file f", "2 f: user.a=\\x00\\xffA", "3 f: user.b=\\xab\\xcd", "4 f: user.c="}},
    {"Base64",
     "# file: f\nuser.a=0sAP9B\nuser.b=0SYWI=\nuser.c=0s\n",
     {"1 file f", "2 f: user.a=\\x00\\xffA", "3 f: user.b=ab", "4 f: user.c="}},
    {"BareText",
     "# file: f\nuser.a=plain text \nuser.b=a\\101\\\\\\\"b\n",
     {"1 file f", "2 f: user.a=plain text ", "3 f: user.b=aA\\x5c\"b"}},
    {"EqualsInValue", "# file: f\nuser.a==b=\n", {"1 file f", "2 f: user.a==b="}},
    // ---- Names and paths
    {"NameEscapes",
     "# file: f\nuser.a\\075b\\134c\\012d\\177=1\n",
     {"1 file f", "2 f: user.a=b\\x5cc\\x0ad\\x7f=1"}},
    {"NameEscapeNeedsThreeDigits",
     "# file: f\nuser.\\75\\8\\400\\=1\n",
     {"1 file f", "2 f: user.\\x5c75\\x5c8\\x5c400\\x5c=1"}},
    {"NameQuoteIsPlain", "# file: f\nuser.\"a\"=1\n", {"1 file f", "2 f: user.\"a\"=1"}},
    {"PathEscapes",
     "# file: a\\012b\\134c\\011 \\377\n# file: \\146\n",
     {"1 file a\\x0ab\\x5cc\\x09 \\xff", "2 file f"}},
    {"PathAsWrittenAfterThePrefix",
     "# file:  lead=and trail \nuser.a=1\n",
     {"1 file  lead=and trail ", "2  lead=and trail : user.a=1"}},
    // ---- Blocks, comments and line ends
    {"TwoBlocks",
     "# file: a\nuser.x=1\n\n# file: b\nuser.y=2\n\n",
     {"1 file a", "2 a: user.x=1", "4 file b", "5 b: user.y=2"}},
    {"FileLineWithoutBlankLineStartsABlock",
     "# file: a\nuser.x=1\n# file: b\nuser.y=2\n",
     {"1 file a", "2 a: user.x=1", "3 file b", "4 b: user.y=2"}},
    {"CommentsAnywhere",
     "# made by hand\n# file: a\n# a note\nuser.x=1\n#file: b\nuser.y=2\n",
     {"2 file a", "4 a: user.x=1", "6 a: user.y=2"}},
    {"ManyBlankLines", "\n\n\n# file: a\nuser.x=1\n\n\n\n", {"4 file a", "5 a: user.x=1"}},
    {"CarriageReturnsBeforeNewlines",
     "# file: a\r\nuser.x=\"1\"\r\n\r\n# file: b\r\nuser.y=2\r\n",
     {"1 file a", "2 a: user.x=1", "4 file b", "5 b: user.y=2"}},
    {"NoNewlineAtTheEnd", "# file: a\nuser.x=0x41", {"1 file a", "2 a: user.x=A"}},
    {"Empty", "", {}},
    {"OnlyNewlines", "\n\n", {}},
    // ---- Lines that are not part of the format
    {"BadValues",
     "# file: f\nuser.a=0x414\nuser.b=0sQUJ\nuser.c=\"open\nuser.d=\"a\"b\nuser.e=\"\\400\"\n"
     "user.f=\"ok\"\n",
     {"1 file f", "2 error: value is not valid hex", "3 error: value is not valid base64",
      "4 error: quoted value has no closing quote", "5 error: text after the closing quote",
      "6 error: octal escape is larger than \\377", "7 f: user.f=ok"}},
    {"EscapedQuoteAtTheEndDoesNotClose",
     "# file: f\nuser.a=\"a\\\"\n",
     {"1 file f", "2 error: quoted value has no closing quote"}},
    {"BadNames",
     "# file: f\nuser.a\n=1\n\\000=1\nuser.a\\000b=1\nuser.ok=1\n",
     {"1 file f", "2 error: no \"=\" in attribute line", "3 error: attribute name is empty",
      "4 error: attribute name holds a NUL byte", "5 error: attribute name holds a NUL byte",
      "6 f: user.ok=1"}},
    {"AttributesBeforeTheFirstBlockReportedOnce",
     "user.a=1\nuser.b=2\n# file: f\nuser.c=3\n",
     {"1 error: attribute line outside a \"# file:\" block", "3 file f", "4 f: user.c=3"}},
    {"AttributesAfterABlockEndedAreNotItsOwn",
     "# file: f\nuser.a=1\n\nuser.b=2\nuser.c=3\n\n# file: g\nuser.d=4\n",
     {"1 file f", "2 f: user.a=1", "4 error: attribute line outside a \"# file:\" block",
      "7 file g", "8 g: user.d=4"}},
    {"UnusableFileLinePassesOverItsBlock",
     "# file: f\nuser.a=1\n# file: \nuser.b=2\n# file: x\\000y\nuser.c=3\n# file: g\nuser.d=4\n",
     {"1 file f", "2 f: user.a=1", "3 error: no path after \"# file:\"",
      "5 error: path holds a NUL byte", "7 file g", "8 g: user.d=4"}},
    {"NulByteInAValueIsAByte", "# file: f\nuser.a=a\0b\n"s, {"1 file f", "2 f: user.a=a\\x00b"}},
};

class Read : public testing::TestWithParam<ReadCase> {};

// Runs each row four times. A piece of 0 hands over the whole dump at once; a piece of 1 splits
// every escape, "# file:" prefix and CR LF pair between reads, so nothing may depend on a token
// arriving whole.
TEST_P(Read, Events) {
    const ReadCase &row = GetParam();
    // However the bytes arrive, the events are the same.
    for (size_t piece : {0, 1, 2, 7}) {
        EXPECT_EQ(ReadAll(row.dump, piece), row.events) << "in pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(DumpReader, Read, testing::ValuesIn(kReadCases), xatest::RowName);

// ---- Lines past the limit

TEST(DumpReader, LineOfTheLimitIsReadOneMoreIsAnErrorAndReadingGoesOn) {
    // Taken from the default limits, the ones a caller gets who passes none, so the test follows
    // what the reader really uses.
    const size_t limit = XALineReader::Limits{}.lineLimit;
    // The refusal's text names 1 MiB whatever limit is set (the tests with small limits below
    // expect the same words), so this check keeps the text true for the default.
    ASSERT_EQ(limit, size_t{1} << 20);
    std::string prefix = "user.a=";
    // The limit counts the name and "=" but not the newline: 7 bytes of prefix and 1048569 of x
    // make a line of exactly 1048576 bytes. The next one is a single byte longer.
    std::string fits = prefix + std::string(limit - prefix.size(), 'x');
    std::string over = prefix + std::string(limit + 1 - prefix.size(), 'y');
    // The long line comes twice: once with a line after it that must still be read, and once at
    // the end without a newline, where the end of the input has to finish it.
    std::string dump = "# file: f\n" + fits + "\n" + over + "\nuser.b=after\n" + over;
    Events events = ReadAll(dump, 0);
    // An assertion that ends the test, since the checks below index up to events[4].
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1], "2 f: user.a=" + std::string(limit - prefix.size(), 'x'));
    EXPECT_EQ(events[2], "3 error: line is longer than 1 MiB");
    EXPECT_EQ(events[3], "4 f: user.b=after");
    EXPECT_EQ(events[4], "5 error: line is longer than 1 MiB");
}

TEST(DumpReader, LongLinesInSmallLimitsInAnyPieces) {
    // A small limit and first buffer: lines that fit after the buffer grew, lines exactly at the
    // limit, lines past it by one and by far, at the end without a newline.
    XALineReader::Limits limits{24, 4};
    // With 7 bytes of name and "=", the lines a to c are 24, 25 and 507 bytes long against a limit
    // of 24. The last one is 37 bytes and has no newline.
    std::string dump = "# file: f\nuser.a=" + std::string(17, 'a') +
                       "\nuser.b=" + std::string(18, 'b') + "\nuser.c=" + std::string(500, 'c') +
                       "\nuser.d=1\n\r\nuser.e=" + std::string(30, 'e');
    Events expected = {"1 file f",
                       "2 f: user.a=" + std::string(17, 'a'),
                       "3 error: line is longer than 1 MiB",
                       "4 error: line is longer than 1 MiB",
                       "5 f: user.d=1",
                       "7 error: line is longer than 1 MiB"};
    // Pieces of 25 and 26 bytes are larger than the limit, so one read can bring more than a whole
    // permitted line; those of 1 and 3 are smaller than the first buffer.
    for (size_t piece : {0, 1, 3, 25, 26}) {
        EXPECT_EQ(ReadAll(dump, piece, limits), expected) << "in pieces of " << piece;
    }
}

TEST(DumpReader, FileLineTooLongPassesOverItsBlock) {
    // Its attributes must not go to the block before it.
    XALineReader::Limits limits{32, 8};
    // The path line is 8 + 40 = 48 bytes against a limit of 32. The reader must still recognise it
    // as a file line from its beginning, because that is what ends the block of f.
    std::string dump = "# file: f\nuser.a=1\n# file: " + std::string(40, 'p') +
                       "\nuser.b=2\n\n# file: g\nuser.c=3\n";
    EXPECT_EQ(ReadAll(dump, 0, limits),
              (Events{"1 file f", "2 f: user.a=1", "3 error: line is longer than 1 MiB", "6 file g",
                      "7 g: user.c=3"}));
}

// ---- Round trips through the writer

// Names and values of every kind the writer may meet, drawn from a fixed seed.
std::string RandomText(std::mt19937 &random, size_t most, bool name) {
    // Bytes that the dump format gives a meaning, and pieces that look like an encoding or an
    // escape already ("0x", "0s", \012), which must come back as plain text. The NUL needs the s
    // suffix: as a plain literal it would make an empty string.
    static const std::string kPieces[] = {
        "a",    "=",   "\\",       "\"",           "#",  " ",  "\n",    "\r",  "\t", "\x7f",
        "\xff", "\0"s, "\xc3\xa9", "\xe2\x82\xac", "0x", "0s", "\\012", "\"\""};
    // The prefix counts towards the length, so a name drawn with a length of 5 or less is just
    // "user.".
    std::string text = name ? "user." : "";
    size_t length = random() % (most + 1);
    // Pieces are added whole, so the text can pass the drawn length by up to 3 bytes: 29 of 30
    // bytes and then the four of \012 make 33.
    while (text.size() < length) {
        const std::string &piece = kPieces[random() % std::size(kPieces)];
        // The reader refuses a name that holds a NUL byte, so another piece is drawn instead.
        // Values keep theirs.
        if (name && piece == "\0"s) {
            continue;
        }
        text += piece;
    }
    return text;
}

TEST(DumpReader, ReadsBackWhatTheWriterWroteInEveryEncoding) {
    // The standard fixes the sequence of mt19937 for a seed, and the draws use % rather than a
    // library distribution, so a failing round comes back the same on every run.
    std::mt19937 random(1919);
    for (XAValueEncoding encoding :
         {XAValueEncoding::Text, XAValueEncoding::Hex, XAValueEncoding::Base64}) {
        for (int round = 0; round < 50; ++round) {
            Events expected;
            xatest::PieceSink sink;
            XADumpWriter writer(sink.sink(), encoding);
            // The line of the dump that the writer is expected to have reached, kept beside it to
            // predict the number in each event.
            long line = 1;
            for (int file = 0; file < 4; ++file) {
                std::string path = RandomText(random, 30, false);
                // The reader refuses a path with a NUL byte or with nothing in it, so NULs are
                // taken out and a path left empty becomes "p".
                path.erase(std::remove(path.begin(), path.end(), '\0'), path.end());
                if (path.empty()) {
                    path = "p";
                }
                writer.beginFile(path.data(), path.size());
                int count = static_cast<int>(random() % 4);
                std::string shownPath = xatest::Visible(path.data(), path.size());
                // A file without attributes must leave nothing in the dump, not even its "# file:"
                // line, so it adds no event and no line.
                if (count > 0) {
                    expected.push_back(std::to_string(line++) + " file " + shownPath);
                }
                for (int i = 0; i < count; ++i) {
                    // Names may repeat within a file, "user." above all. Each is expected as an
                    // event of its own, since neither the writer nor the reader merges them.
                    std::string name = RandomText(random, 40, true);
                    std::string value = RandomText(random, 300, false);
                    writer.writeAttribute(name.data(), name.size(),
                                          reinterpret_cast<const uint8_t *>(value.data()),
                                          value.size());
                    expected.push_back(std::to_string(line++) + " " + shownPath + ": " +
                                       xatest::Visible(name.data(), name.size()) + "=" +
                                       xatest::Visible(value.data(), value.size()));
                }
                writer.endFile();
                line += count > 0 ? 1 : 0;
            }
            ASSERT_EQ(ReadAll(sink.text(), random() % 9), expected) << sink.text();
        }
    }
}

// ---- Descriptors, memory, failures

TEST(DumpReader, ReadsAPipeInWhateverPiecesItGives) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string block = "# file: some/path\nuser.a=\"value\"\nuser.b=0sAP8=\n\n";
    // A thread of its own, because the dump is 2000 blocks of 48 bytes, 96000 in all, more than a
    // Linux pipe holds by default: written before reading began, it would block for good.
    std::thread writer([&] {
        std::mt19937 random(2);
        std::string all;
        for (int i = 0; i < 2000; ++i) {
            all += block;
        }
        for (size_t at = 0; at < all.size();) {
            // From 1 to 100 bytes, cut short at the end of the dump, so the cuts fall anywhere
            // within lines and escapes.
            size_t take = std::min<size_t>(1 + random() % 100, all.size() - at);
            ASSERT_EQ(write(ends[1], all.data() + at, take), static_cast<ssize_t>(take));
            at += take;
        }
        // The reader sees the end of the input only once the write end is closed; until then its
        // read would wait.
        close(ends[1]);
    });
    // The longest line, "# file: some/path", is 17 bytes, one more than the first buffer of 16,
    // and well within the limit of 64.
    XADumpReader reader(ends[0], XALineReader::Limits{64, 16});
    // Fails nothing and sets the count to zero. The strings and the vector of events get their
    // memory inside the C++ library, which is not counted, so the count is that of the reader.
    XAFaultFailAllocations(0, 0);
    Events events = ReadAll(reader);
    // However long the dump, the reader's memory is its line buffer grown to the limit and one
    // path: a few allocations in all.
    long allocations = XAFaultAllocationCount();
    // Joined before the first assertion that can leave the test: destroying a thread that is still
    // joinable ends the program.
    writer.join();
    close(ends[0]);
    ASSERT_EQ(events.size(), 3u * 2000);
    EXPECT_EQ(events[0], "1 file some/path");
    EXPECT_EQ(events[5998], "7998 some/path: user.a=value");
    EXPECT_EQ(events[5999], "7999 some/path: user.b=\\x00\\xff");
    EXPECT_LE(allocations, 6);
}

TEST(DumpReader, ReadFailureStopsTheReader) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    // A directory can be opened for reading, but read on it fails with EISDIR, which gives a real
    // read error without any fault injection.
    int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    XADumpReader reader(folder);
    XADumpEvent event;
    XAOutcome outcome = reader.next(&event);
    EXPECT_EQ(outcome.kind, XAOutcomeKind::Failed);
    EXPECT_EQ(outcome.error, EISDIR);
    // A failure is reported once; after it the reader stays at its end, so a loop that goes on
    // until Absent still finishes.
    EXPECT_EQ(reader.next(&event).kind, XAOutcomeKind::Absent);
    close(folder);
}

TEST(DumpReader, EveryAllocationThatFailsStopsItAsOutOfMemory) {
    // A dump that makes the line buffer grow twice and the path buffer grow once.
    std::string dump = "# file: a\nuser.a=1\n# file: " + std::string(100, 'b') +
                       "\nuser.b=" + std::string(200, 'v') + "\n";
    // The lines are 9, 8, 108 and 207 bytes long: the first two fit the first buffer of 64, the
    // others do not, and none comes near the limit.
    XALineReader::Limits limits{1000, 64};
    // The events of an undisturbed run, against which each run with a failure is compared.
    Events whole = ReadAll(dump, 0, limits);
    ASSERT_EQ(whole.size(), 4u);
    // Moves the failure one allocation further each time, until a run no longer meets it. The
    // bound of 6 keeps the loop finite.
    for (long nth = 1; nth <= 6; ++nth) {
        XADumpReader reader(reinterpret_cast<const uint8_t *>(dump.data()), dump.size(), 0, limits);
        // Set after the reader is built, so 1 is the first allocation from here on. Two calls in a
        // row fail, because a single failure would be made good by the retry.
        XAFaultFailRetriedAllocation(nth);
        Events events = ReadAll(reader);
        // Turned off before the checks, so that the Absent expected from next below shows that the
        // reader has stopped and does not hang on another failed allocation.
        XAFaultFailAllocations(0, 0);
        if (events == whole) {
            break; // past the last allocation
        }
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "stopped: out of memory") << nth;
        // What came before the failure was right, and nothing comes after it: no attribute
        // may go to a file whose line was not kept.
        for (size_t i = 0; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i], whole[i]);
        }
        XADumpEvent event;
        EXPECT_EQ(reader.next(&event).kind, XAOutcomeKind::Absent) << nth;
    }
}

} // namespace
