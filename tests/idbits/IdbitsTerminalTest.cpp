// What reaches a terminal: serials, paths and the live report with their control codes
// escaped when standard output or standard error is a pseudo-terminal, and the bytes as they
// are on pipes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <ostream>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "FakeMachine.h"
#include "IdbitsLinuxMachine.h"
#include "IdbitsTestSupport.h"
#include "support/XATerminalRun.h"

namespace {

struct ShownRow {
    const char *name;
    std::string serial;     // as the report holds it
    std::string serialLine; // what a terminal is shown of it
    std::string formLine;   // and of its 14-character form
};

void PrintTo(const ShownRow &row, std::ostream *os) {
    *os << row.name;
}

const ShownRow kShownRows[] = {
    // Would retitle the terminal: C0 controls.
    {"EscapeSequence", "\x1b]0;pwned\x07ok", "\\x1b]0;pwned\\x07ok", "\\x1b]0;pwned\\x07ok00"},
    // CSI as a C1 control in UTF-8, DEL, and a carriage return.
    {"C1AndDelete",
     "A\xc2\x9b"
     "2J\x7f\r",
     "A\\u009b2J\\x7f\\x0d", "A\\u009b2J\\x7f\\x0d0000000"},
    // Text turned around, and a line separator; the form ends in the first byte of a
    // character cut in two, which alone is no UTF-8.
    {"BidirectionalAndSeparators",
     "abc\xe2\x80\xae"
     "FED\xe2\x81\xa6x\xe2\x80\xa8y",
     "abc\\u202eFED\\u2066x\\u2028y", "abc\\u202eFED\\u2066x\\xe2"},
    // Bytes that are no UTF-8 (a stray byte, a surrogate, an overlong form) beside text that is.
    {"NotUtf8", "\xff\xc3\xa9\xed\xa0\x80\xc0\xafz", "\\xff\xc3\xa9\\xed\\xa0\\x80\\xc0\\xafz",
     "\\xff\xc3\xa9\\xed\\xa0\\x80\\xc0\\xafz00000"},
    {"PlainText", "WD-WCC4E1234567 \xc3\xa9", "WD-WCC4E1234567 \xc3\xa9", "WD-WCC4E123456"},
};

std::string reportWith(const std::string &serial) {
    return "SATA:\n  Disk:\n    Serial Number: " + serial + "\n    BSD Name: disk0\n";
}

// The first two of the ten lines.
std::string firstTwoLines(const std::string &out) {
    size_t second = out.find('\n', out.find('\n') + 1);
    return second == std::string::npos ? out : out.substr(0, second + 1);
}

class ShownSerial : public testing::TestWithParam<ShownRow> {
  protected:
    TemporaryFolder folder_;
    std::string report_ = folder_.write("report.txt", reportWith(GetParam().serial));
};

TEST_P(ShownSerial, EscapedOnATerminal) {
    xatest::TerminalResult run = xatest::RunOnTerminal(IDBITS_BIN, {"disk0", report_}, true, false);
    EXPECT_EQ(firstTwoLines(run.terminal), "The Serial Number is " + GetParam().serialLine +
                                               "\nOur version is " + GetParam().formLine + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST_P(ShownSerial, AsItIsOnAPipe) {
    std::string form = (GetParam().serial + std::string(14, '0')).substr(0, 14);
    ProgramResult run = RunProgram(IDBITS_BIN, {"disk0", report_});
    EXPECT_EQ(firstTwoLines(run.out),
              "The Serial Number is " + GetParam().serial + "\nOur version is " + form + "\n");
    EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Serials, ShownSerial, testing::ValuesIn(kShownRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A message names the report as typed; on a terminal its codes are escaped too.
TEST(ShownMessage, PathEscapedOnATerminalOnly) {
    TemporaryFolder folder;
    std::string path = folder.path() + "/\x1b[2Jgone\n";
    std::string message = ": No such file or directory\n";
    xatest::TerminalResult terminal = xatest::RunOnTerminal(IDBITS_BIN, {"d", path}, true, true);
    EXPECT_EQ(terminal.terminal, "idbits: " + folder.path() + "/\\x1b[2Jgone\\x0a" + message);
    EXPECT_EQ(terminal.status, 1);
    xatest::TerminalResult pipe = xatest::RunOnTerminal(IDBITS_BIN, {"d", path}, true, false);
    EXPECT_EQ(pipe.terminal, "");
    EXPECT_EQ(pipe.err, "idbits: " + path + message);
}

// Live mode, whose serials and names come from /sys: the program's own function with its
// standard output on a pseudo-terminal.
class LiveTerminal : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        termios modes{};
        tcgetattr(slave_, &modes);
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(slave_, TCSANOW, &modes);
        machine_.add(kDisk, std::size(kDisk));
        machine_.change("sys/block/vda/serial=\x1b]2;owned\x07vda\n");
        machine_.change("sys/block/vda/device/model=Q\x1b[2JEMU\n");
    }
    void TearDown() override {
        close(master_);
        if (slave_ >= 0) {
            close(slave_);
        }
    }

    // Runs idbits with arguments on the fake machine, standard output on the terminal; what
    // the terminal received.
    std::string run(const std::vector<std::string> &arguments) {
        IdbitsRootFacts root{0, 254, 0, false, 0};
        IdbitsLinuxMachine machine(machine_.path().c_str(), &root);
        FILE *out = fdopen(dup(slave_), "w");
        FILE *err = fopen("/dev/null", "w");
        CallIdbitsMain(arguments, machine, out, err);
        fclose(out);
        fclose(err);
        close(slave_);
        slave_ = -1;
        std::string shown;
        char buffer[4096];
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
            shown.append(buffer, static_cast<size_t>(n));
        }
        return shown;
    }

    static constexpr FakeDevice kDisk[] = {
        {FakeKind::Disk, "vda", "254:0", "pci0000:00/0000:00:02.0/virtio1/block/vda"}};
    FakeMachine machine_;
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(LiveTerminal, SerialEscaped) {
    EXPECT_EQ(
        firstTwoLines(run({})),
        "The Serial Number is \\x1b]2;owned\\x07vda\nOur version is \\x1b]2;owned\\x07vda0\n");
}

TEST_F(LiveTerminal, ReportEscapedButItsLines) {
    EXPECT_EQ(run({"--report"}), "Storage:\n\n    vda:\n\n      Model: Q\\x1b[2JEMU\n"
                                 "      Serial Number: \\x1b]2;owned\\x07vda\n"
                                 "      BSD Name: vda\n\n");
}

} // namespace
