// What reaches a terminal, a pipe and a reader that goes away: the built program run with its
// standard output and standard error on a real pseudo-terminal or on pipes.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include "cli/XACliCase.h"

namespace {

// Where the program's two streams go in one run.
enum class Sink { Pipe, Terminal };

struct Captured {
    std::string terminal; // what the terminal received, from both streams when both go there
    std::string out;      // standard output when it went to a pipe
    std::string err;      // standard error when it went to a pipe
    int status = -1;
};

// Reads every descriptor in fds to its end (a terminal whose last writer is gone ends with EIO).
void Drain(std::vector<std::pair<int, std::string *>> fds) {
    while (!fds.empty()) {
        std::vector<pollfd> polled;
        polled.reserve(fds.size());
        for (const auto &fd : fds) {
            polled.push_back({fd.first, POLLIN, 0});
        }
        if (poll(polled.data(), polled.size(), 20000) <= 0) {
            return;
        }
        for (size_t i = polled.size(); i-- > 0;) {
            if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            ssize_t n = read(fds[i].first, buffer, sizeof buffer);
            if (n > 0) {
                fds[i].second->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].first);
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

// In a forked child whose streams are set: runs xattr with arguments in cwd; never returns.
[[noreturn]] void ExecXattrIn(const std::string &cwd, const std::vector<std::string> &arguments) {
    if (chdir(cwd.c_str()) != 0) {
        _exit(126);
    }
    std::vector<std::string> words = {XATTR_BIN};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (auto &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Runs xattr with arguments in cwd, each stream to a pipe or to one pseudo-terminal. The
// terminal passes bytes through untouched (no newline made "\r\n"), so what it received is
// exactly what the program wrote.
Captured RunWith(Sink out, Sink err, const std::vector<std::string> &arguments,
                 const std::string &cwd) {
    Captured captured;
    int master = -1;
    int slave = -1;
    int outPipe[2];
    int errPipe[2];
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(outPipe) != 0 ||
        pipe(errPipe) != 0) {
        return captured;
    }
    termios modes{};
    tcgetattr(slave, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &modes);
    pid_t child = fork();
    if (child == 0) {
        close(master);
        dup2(out == Sink::Terminal ? slave : outPipe[1], 1);
        dup2(err == Sink::Terminal ? slave : errPipe[1], 2);
        ExecXattrIn(cwd, arguments);
    }
    close(slave);
    close(outPipe[1]);
    close(errPipe[1]);
    Drain({{master, &captured.terminal}, {outPipe[0], &captured.out}, {errPipe[0], &captured.err}});
    int status = 0;
    waitpid(child, &status, 0);
    captured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return captured;
}

struct Attribute {
    std::string file;
    std::string name;
    std::string value;
};

struct TerminalCase {
    const char *label;
    Sink out;
    Sink err;
    std::vector<std::string> files;
    std::vector<Attribute> attributes;
    std::vector<std::string> arguments;
    std::string terminal;
    std::string pipeOut;
    std::string pipeErr;
    std::vector<std::pair<std::string, std::string>> contents = {}; // files made with contents
    bool unorderedLines = false; // attribute lines may come in any order within each header
};

// A name and a value that would retitle the terminal and clear its screen, with a C1 control
// (CSI in UTF-8), DEL, a backslash and a tab and newline of their own.
const std::string kHostileName = "user.t\x1b]0;owned\x07";
const std::string kHostileValue = "a\x1b[2J\tb\nc\xc2\x9b"
                                  "1m\x7f\\d";
const std::string kHostileNameShown = "user.t\\x1b]0;owned\\x07";
const std::string kHostileValueShown = "a\\x1b[2J\\x09b\\x0ac\\u009b1m\\x7f\\d";

const std::string kRightToLeftName = "user.\xe2\x80\xae"
                                     "evil";

// Names of nine columns in 9 to 11 bytes, and a shorter one.
const std::vector<Attribute> kWideNames = {{"f", "user.ab", "v"},
                                           {"f", "user.caf\xc3\xa9", "v"},
                                           {"f", "user.cafe\xcc\x81", "v"},
                                           {"f", "user.\xe6\x97\xa5\xe6\x9c\xac", "v"}};

const TerminalCase kCases[] = {
    // The name column is as wide as the longest name as shown; the layout's tabs stay.
    {"ListOnTerminal",
     Sink::Terminal,
     Sink::Pipe,
     {"f"},
     {{"f", kHostileName, kHostileValue}, {"f", "user.s", "plain"}},
     {"-l", "f"},
     "f\n\t" + kHostileNameShown + "\t" + kHostileValueShown + "\n\t" +
         std::string(kHostileNameShown.size() - 6, ' ') + "user.s\tplain\n",
     "",
     ""},
    {"NamesOnTerminal",
     Sink::Terminal,
     Sink::Pipe,
     {"f"},
     {{"f", kHostileName, kHostileValue}},
     {"-ln", "f"},
     "f\n\t" + kHostileNameShown + "\n",
     "",
     ""},
    {"ParseableGetOnTerminal",
     Sink::Terminal,
     Sink::Pipe,
     {"f"},
     {{"f", kHostileName, kHostileValue}},
     {"-gp", kHostileName, "f"},
     "f:\n" + kHostileNameShown + "=" + kHostileValueShown + "\n",
     "",
     ""},
    // The exact bytes of a value, and a dump (but for its own newlines), are escaped on a
    // terminal like all output.
    {"GetValueOnTerminal",
     Sink::Terminal,
     Sink::Pipe,
     {"f"},
     {{"f", kHostileName, kHostileValue}},
     {"-gv", kHostileName, "f"},
     kHostileValueShown,
     "",
     ""},
    {"DumpOnTerminal",
     Sink::Terminal,
     Sink::Pipe,
     {"f"},
     {{"f", "user.c", "c\xc2\x9b"}},
     {"--dump", "f"},
     "# file: f\nuser.c=\"c\\u009b\"\n\n",
     "",
     ""},
    // NUL runs stay one space; the byte-list form is plain text already, a C1 byte's value in
    // it too. Printable text beyond ASCII (a no-break space, c2 a0) goes out as it is.
    {"NulRunsAndByteListsOnTerminal",
     Sink::Terminal,
     Sink::Pipe,
     {"f"},
     {{"f", "user.a", std::string("x\0\0\x01y\xc2\xa0", 7)}, {"f", "user.b", "\xff\x1b\x9b"}},
     {"-l", "f"},
     "f\n\tuser.a\tx \\x01y\xc2\xa0\n\tuser.b\t<0xff, 0x1b, 0x9b>\n",
     "",
     ""},
    // A name that turns the rest of the line right to left, and a value with a lone CSI byte
    // (a control to an 8-bit terminal), an overlong slash and a line separator.
    {"BidiAndStrayBytesOnTerminal",
     Sink::Terminal,
     Sink::Pipe,
     {"f"},
     {{"f", kRightToLeftName,
       "x\x9b"
       "y\xe0\x80\xaf\xe2\x80\xa8z"}},
     {"-gp", kRightToLeftName, "f"},
     "f:\nuser.\\u202eevil=x\\x9by\\xe0\\x80\\xaf\\u2028z\n",
     "",
     ""},
    // Names line up by the columns they take on the terminal: a precomposed and a combining
    // accent take one column each, a wide character two; on a pipe they line up by bytes.
    {"ListPadsByColumnsOnTerminal",
     Sink::Terminal,
     Sink::Pipe,
     {"f"},
     kWideNames,
     {"-l", "f"},
     "f\n\t  user.ab\tv\n\tuser.caf\xc3\xa9\tv\n\tuser.cafe\xcc\x81\tv\n"
     "\tuser.\xe6\x97\xa5\xe6\x9c\xac\tv\n",
     "",
     "",
     {},
     true},
    {"ListPadsByBytesOnPipe",
     Sink::Pipe,
     Sink::Pipe,
     {"f"},
     kWideNames,
     {"-l", "f"},
     "",
     "f\n\t    user.ab\tv\n\t user.caf\xc3\xa9\tv\n\tuser.cafe\xcc\x81\tv\n"
     "\tuser.\xe6\x97\xa5\xe6\x9c\xac\tv\n",
     "",
     {},
     true},
    // Paths: the echo of a joined path (made before any file is read), the header and the
    // message about the missing file, each escaped on a terminal; the pipe gets the bytes.
    {"PathsOnTerminalOutput",
     Sink::Terminal,
     Sink::Pipe,
     {"f\x1b[1m"},
     {},
     {"-l", "f\x1b[1m", "gone\x07"},
     "$D/gone\\x07\nf\\x1b[1m\n",
     "",
     "xattr: $D/gone\x07: No such file or directory\n"},
    {"PathsOnTerminalMessages",
     Sink::Pipe,
     Sink::Terminal,
     {},
     {},
     {"-l", "gone\x07"},
     "xattr: $D/gone\\x07: No such file or directory\n",
     "$D/gone\x07\n",
     ""},
    // A key that is not UTF-8 is shown with the escapes of a terminal, its stray byte too.
    {"NonUTF8KeyOnTerminal",
     Sink::Pipe,
     Sink::Terminal,
     {"f", "src"},
     {},
     {"-c", "\xff\x1b", "src", "f"},
     "xattr: src: user.\\xff\\x1b: no such attribute\n",
     "",
     ""},
    // Names that are not UTF-8 (Latin-1 "caf\xe9", lone bytes 0xfe and 0xff): a target, a
    // set-data source and a copy source used by their bytes, and echoed and reported by their
    // bytes when missing; on a terminal their stray bytes and a control among them escaped.
    {"NonUTF8NamesOnTerminal",
     Sink::Terminal,
     Sink::Terminal,
     {"caf\xe9"},
     {{"s\xfe", "user.k", "copied"}},
     {"-sd", "d", "v\xff", "-c", "k", "s\xfe", "-g", "d", "-gp", "k", "caf\xe9"},
     "caf\\xe9\n\tuser.d\tdata\ncaf\\xe9:\nuser.k=copied\n",
     "",
     "",
     {{"v\xff", "data"}, {"s\xfe", ""}}},
    {"NonUTF8NamesOnPipes",
     Sink::Pipe,
     Sink::Pipe,
     {"caf\xe9"},
     {{"s\xfe", "user.k", "copied"}},
     {"-sd", "d", "v\xff", "-c", "k", "s\xfe", "-g", "d", "-gp", "k", "caf\xe9"},
     "",
     "caf\xe9\n\tuser.d\tdata\ncaf\xe9:\nuser.k=copied\n",
     "",
     {{"v\xff", "data"}, {"s\xfe", ""}}},
    {"MissingNonUTF8NamesOnTerminal",
     Sink::Terminal,
     Sink::Terminal,
     {},
     {},
     {"-sd", "d", "v\xff", "-c", "k", "s\xfe", "-l", "caf\xe9\x1b"},
     "$D/v\\xff\nxattr: $D/v\\xff: user.d: No such file or directory\n"
     "$D/s\\xfe\nxattr: $D/s\\xfe: user.k: No such file or directory\n"
     "$D/caf\\xe9\\x1b\nxattr: $D/caf\\xe9\\x1b: No such file or directory\n",
     "",
     ""},
    {"MissingNonUTF8NamesOnPipes",
     Sink::Pipe,
     Sink::Pipe,
     {},
     {},
     {"-sd", "d", "v\xff", "-c", "k", "s\xfe", "-l", "caf\xe9\x1b"},
     "",
     "$D/v\xff\n$D/s\xfe\n$D/caf\xe9\x1b\n",
     "xattr: $D/v\xff: user.d: No such file or directory\n"
     "xattr: $D/s\xfe: user.k: No such file or directory\n"
     "xattr: $D/caf\xe9\x1b: No such file or directory\n"},
    // The too-long key's message keeps its own tabs and newlines.
    {"LongKeyOnTerminal",
     Sink::Pipe,
     Sink::Terminal,
     {"f"},
     {},
     {"-s", std::string(129, 'k') + "\t", "v", "f"},
     "Error: Attribute Key Too Long!\ninvalid key:\t[" + std::string(129, 'k') +
         "\\x09]\nlength:\t[130 characters]\n",
     "",
     ""},
    // Pipes get every byte as it is.
    {"ListOnPipe",
     Sink::Pipe,
     Sink::Pipe,
     {"f"},
     {{"f", kHostileName, kHostileValue}},
     {"-l", "f"},
     "",
     "f\n\t" + kHostileName + "\t" + kHostileValue + "\n",
     ""},
    {"NamesOnPipe",
     Sink::Pipe,
     Sink::Pipe,
     {"f"},
     {{"f", kHostileName, kHostileValue}},
     {"-ln", "f"},
     "",
     "f\n\t" + kHostileName + "\n",
     ""},
    {"NonUTF8KeyOnPipe",
     Sink::Pipe,
     Sink::Pipe,
     {"f", "src"},
     {},
     {"-c", "\xff\x1b", "src", "f"},
     "",
     "",
     "xattr: src: user.\xff\x1b: no such attribute\n"},
};

void PrintTo(const TerminalCase &row, std::ostream *os) {
    *os << row.label;
}

class Terminal : public ::testing::TestWithParam<TerminalCase> {};

std::string WithFolder(std::string text, const std::string &folder) {
    for (size_t at; (at = text.find("$D")) != std::string::npos;) {
        text.replace(at, 2, folder);
    }
    return text;
}

TEST_P(Terminal, Run) {
    const TerminalCase &row = GetParam();
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    if (!row.attributes.empty()) {
        XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    }
    for (const auto &file : row.files) {
        dir.file(file);
    }
    for (const auto &[name, text] : row.contents) {
        dir.file(name, text);
    }
    for (const auto &attribute : row.attributes) {
        ASSERT_TRUE(xatest::SetXattr(dir / attribute.file, attribute.name, attribute.value));
    }
    Captured captured = RunWith(row.out, row.err, row.arguments, dir.path());
    auto lines = [&](const std::string &text) {
        return row.unorderedLines ? xatest::SortAttributeLines(text, dir.path()) : text;
    };
    EXPECT_EQ(lines(captured.terminal), lines(WithFolder(row.terminal, dir.path())));
    EXPECT_EQ(lines(captured.out), lines(WithFolder(row.pipeOut, dir.path())));
    EXPECT_EQ(captured.err, WithFolder(row.pipeErr, dir.path()));
    EXPECT_EQ(captured.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Xattr, Terminal, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.label); });

// A reader that reads one byte and goes (| head -c1) while much output is still to come: every
// file still gets its set, and nothing is said about the lost output.
TEST(ClosedPipe, ReaderGoingAwayIsQuietAndEveryFileIsDone) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    // Far more output than the program's buffer and the pipe's together hold.
    std::vector<std::string> arguments = {"-s", "k", "v", "-l"};
    const int files = 300;
    for (int i = 0; i < files; ++i) {
        std::string name = "f" + std::to_string(i);
        dir.file(name);
        ASSERT_TRUE(xatest::SetXattr(dir / name, "user.big", std::string(2048, 'x')));
        arguments.push_back(name);
    }
    int outPipe[2];
    int errPipe[2];
    ASSERT_EQ(pipe(outPipe), 0);
    ASSERT_EQ(pipe(errPipe), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        ExecXattrIn(dir.path(), arguments);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    char first = 0;
    EXPECT_EQ(read(outPipe[0], &first, 1), 1);
    close(outPipe[0]);
    std::string err;
    Drain({{errPipe[0], &err}});
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(first, 'f');
    EXPECT_EQ(err, "");
    for (int i = 0; i < files; ++i) {
        EXPECT_EQ(xatest::GetXattr(dir / ("f" + std::to_string(i)), "user.k"), "v") << i;
    }
}

} // namespace
