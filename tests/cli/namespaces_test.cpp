// Keys typed in the namespaces other than user., end to end: each is used as typed by every
// operation, never put under user. (where a set, get, copy or delete would quietly miss).
// system.posix_acl_access is the access ACL that setfacl writes; security. and trusted. need
// root. Each case skips, saying why, where the system or the filesystem does not allow it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/XACliCase.h"

namespace {

const std::string kAcl = "system.posix_acl_access";

// A folder whose file f (and, for a copy, src) holds an access ACL that setfacl gave it.
class AccessAcl : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        file_ = dir_.file("f");
        ASSERT_EQ(chmod(file_.c_str(), 0644), 0);
        GiveAcl("f");
    }
    // setfacl -m u:nobody:r on name, found on PATH.
    void GiveAcl(const std::string &name) {
        xatest::RunResult result = xatest::Run("setfacl", {"-m", "u:nobody:r", name}, dir_.path(),
                                               20, {"/bin/sh", "-c", "exec \"$0\" \"$@\""});
        if (result.status == 127) {
            GTEST_SKIP() << "no setfacl (package acl) to give a file an ACL with";
        }
        if (result.status != 0) {
            GTEST_SKIP() << "the filesystem of " << dir_.path() << " takes no ACL: " << result.err;
        }
        ASSERT_TRUE(xatest::GetXattr(dir_ / name, kAcl).has_value());
    }
    xatest::RunResult RunXattr(const std::vector<std::string> &arguments) {
        return xatest::Run(XATTR_BIN, arguments, dir_.path());
    }

    xatest::TempDir dir_;
    std::string file_;
};

TEST_F(AccessAcl, DeleteRemovesTheAcl) {
    xatest::RunResult result = RunXattr({"-d", kAcl, "f"});
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(xatest::GetXattr(file_, kAcl), std::nullopt);
}

TEST_F(AccessAcl, GetShowsTheAcl) {
    // The ACL's binary form begins with its version, 2, as a 32-bit little-endian number.
    xatest::RunResult result = RunXattr({"-gp", kAcl, "f"});
    EXPECT_EQ(result.err, "");
    std::string begins = "f:\n" + kAcl + "=<0x02, 0000, 0000, 0000, ";
    EXPECT_EQ(result.out.substr(0, begins.size()), begins);
    EXPECT_EQ(result.out.substr(result.out.size() - 2), ">\n");
}

TEST_F(AccessAcl, CopyGivesTheAclToAnotherFile) {
    std::string other = dir_.file("g");
    ASSERT_EQ(chmod(other.c_str(), 0644), 0);
    xatest::RunResult result = RunXattr({"-c", kAcl, "f", "g"});
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(xatest::GetXattr(other, kAcl), xatest::GetXattr(file_, kAcl));
}

// The namespaces that only root may write: set, get and delete of one key in a single run.
struct PrivilegedRow {
    const char *name;
    std::string key;
};

void PrintTo(const PrivilegedRow &row, std::ostream *os) {
    *os << row.name;
}

const PrivilegedRow kPrivilegedRows[] = {
    {"Security", "security.xattr-test"},
    {"Trusted", "trusted.xattr-test"},
};

class PrivilegedNamespace : public testing::TestWithParam<PrivilegedRow> {};

TEST_P(PrivilegedNamespace, KeyUsedAsTyped) {
    const PrivilegedRow &row = GetParam();
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to write " << row.key;
    }
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string file = dir.file("f");
    if (!xatest::SetXattr(file, row.key + "-probe", "1")) {
        GTEST_SKIP() << "the system or the filesystem of " << dir.path() << " refuses " << row.key;
    }
    xatest::RunResult set =
        xatest::Run(XATTR_BIN, {"-s", row.key, "v", "-gp", row.key, "f"}, dir.path());
    EXPECT_EQ(set.out, "f:\n" + row.key + "=v\n");
    EXPECT_EQ(set.err, "");
    EXPECT_EQ(xatest::GetXattr(file, row.key), "v");
    EXPECT_EQ(xatest::GetXattr(file, "user." + row.key), std::nullopt);

    xatest::RunResult deleted = xatest::Run(XATTR_BIN, {"-d", row.key, "f"}, dir.path());
    EXPECT_EQ(deleted.out + deleted.err, "");
    EXPECT_EQ(xatest::GetXattr(file, row.key), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Namespaces, PrivilegedNamespace, testing::ValuesIn(kPrivilegedRows),
                         xatest::RowName);

} // namespace
