// The failure lines: each shape of "xattr: <place>: <key>: <why>", with and without the line of
// a file read.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "engine/XADiagnostics.h"
#include "support/XAOutputCapture.h"

namespace {

// One failure and its two expected lines. A null path or key drops its part together with the
// colon after it, so "KeyAlone" gives "xattr: --root: Not a directory".
struct FailureCase {
    const char *label;
    const char *path;
    const char *key;
    XAOutcome why;
    // Follows the reason after a space: "outside" and "/srv/root" give "outside /srv/root".
    const char *beyond; // for the lines of a file read
    const char *line;   // expected without a line
    const char *atLine; // expected at line 7 of "dump"
};

const FailureCase kFailureCases[] = {
    {"PathAndKey", "f", "user.a", XAOutcome::Refusal(ENOENT), nullptr,
     "xattr: f: user.a: No such file or directory\n",
     "xattr: dump:7: f: user.a: No such file or directory\n"},
    {"PathAlone", "f", nullptr, XAOutcome::Refused("directory loop"), nullptr,
     "xattr: f: directory loop\n", "xattr: dump:7: f: directory loop\n"},
    {"KeyAlone", nullptr, "--root", XAOutcome::Refusal(ENOTDIR), nullptr,
     "xattr: --root: Not a directory\n", "xattr: dump:7: --root: Not a directory\n"},
    {"Neither", nullptr, nullptr, XAOutcome::OutOfMemory(), nullptr, "xattr: out of memory\n",
     "xattr: dump:7: out of memory\n"},
    {"Beyond", "a/b", nullptr, XAOutcome::Refused("outside"), "/srv/root", nullptr,
     "xattr: dump:7: a/b: outside /srv/root\n"},
};

class FailureLine : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureLine, IsBuiltFromItsParts) {
    const FailureCase &row = GetParam();
    // XAReportFailure is given no beyond text, so the row that has one leaves line null and is
    // checked with a file line alone.
    if (row.line != nullptr) {
        xatest::OutputCapture capture;
        XAReportFailure(capture.output(), row.path, row.key, row.why);
        EXPECT_EQ(capture.messages(), row.line);
        EXPECT_EQ(capture.results(), "");
    }
    // A fresh capture, so the messages compared here hold just the second report.
    xatest::OutputCapture capture;
    XAReportFailureAt(capture.output(), {"dump", 7}, row.path, row.key, row.why, row.beyond);
    EXPECT_EQ(capture.messages(), row.atLine);
    EXPECT_EQ(capture.results(), "");
}

// Labels become the ends of the test names, so they must be distinct and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Diagnostics, FailureLine, ::testing::ValuesIn(kFailureCases),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
