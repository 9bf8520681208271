// The path string that a command-line path resolves to: the argument as typed when it names
// something, joined to the working directory when a relative one names nothing, none when the
// argument is unusable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/XAPath.h"
#include "runtime/CFRef.h"
#include "runtime/CFString.h"
#include "support/XATempDir.h"

namespace {

std::string Resolved(const std::string &argument) {
    auto path = CFRef<CFStringRef>::adopt(XACreateResolvedPath(argument.c_str()));
    return path ? CFStringGetCStringPtr(path.get(), kCFStringEncodingUTF8) : "(none)";
}

TEST(ResolvedPath, AsTypedJoinedOrNone) {
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string file = dir.file("there");
    const std::string cwd = std::filesystem::current_path().string();
    struct Row {
        std::string argument;
        std::string path;
    };
    const Row rows[] = {
        {file, file},
        {dir.path() + "/./there", dir.path() + "/./there"},
        {dir.path() + "/missing", dir.path() + "/missing"},
        {"xattr-test-missing", cwd + "/xattr-test-missing"},
        {"", "(none)"},
        {file + "/below", "(none)"}, // ENOTDIR: the status query fails other than with ENOENT
    };
    for (const Row &row : rows) {
        EXPECT_EQ(Resolved(row.argument), row.path) << row.argument;
    }
}

} // namespace
