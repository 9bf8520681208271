// A target reaches its file through the descriptor it was given, or through its path with the
// final link followed or acted on; one table of targets over a file and a link to it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "cli/XACliHarness.h"
#include "platform/XATarget.h"
#include "support/XATableRows.h"

namespace {

enum class Reach { Descriptor, FilePath, LinkFollowed, LinkItself, Nothing };

struct TargetCase {
    const char *name;
    // What a get of user.k gives: its value, or (value NULL) the failure's outcome.
    const char *value;
    Reach reach;
    XAOutcomeKind failure;
    int error;
    // Whether a set and a remove of user.n succeed on the file; else they fail with error.
    bool writes;
};

void PrintTo(const TargetCase &row, std::ostream *os) {
    *os << row.name;
}

const TargetCase kTargetCases[] = {
    {"Descriptor", "v", Reach::Descriptor, XAOutcomeKind::Done, 0, true},
    {"FilePath", "v", Reach::FilePath, XAOutcomeKind::Done, 0, true},
    {"LinkFollowed", "v", Reach::LinkFollowed, XAOutcomeKind::Done, 0, true},
    // A symbolic link holds no user attributes and takes none.
    {"LinkItself", nullptr, Reach::LinkItself, XAOutcomeKind::Absent, 0, false},
    {"Nothing", nullptr, Reach::Nothing, XAOutcomeKind::Failed, EBADF, false},
};

class Targets : public testing::TestWithParam<TargetCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        file_ = dir_.file("f");
        link_ = dir_ / "l";
        ASSERT_EQ(symlink(file_.c_str(), link_.c_str()), 0);
        ASSERT_TRUE(xatest::SetXattr(file_, "user.k", "v"));
        descriptor_ = open(file_.c_str(), O_RDONLY);
        ASSERT_GE(descriptor_, 0);
    }
    void TearDown() override {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    XATarget Target(Reach reach) const {
        switch (reach) {
        case Reach::Descriptor:
            return XATarget::OnDescriptor(descriptor_, file_.c_str());
        case Reach::FilePath:
            return XATarget::AtPath(file_.c_str(), XAFinalLink::Follow);
        case Reach::LinkFollowed:
            return XATarget::AtPath(link_.c_str(), XAFinalLink::Follow);
        case Reach::LinkItself:
            return XATarget::AtPath(link_.c_str(), XAFinalLink::ActOn);
        case Reach::Nothing:
            break;
        }
        return XATarget::None();
    }

    xatest::TempDir dir_;
    std::string file_;
    std::string link_;
    int descriptor_ = -1;
};

TEST_P(Targets, ReachTheFileOrSayWhyNot) {
    const TargetCase &row = GetParam();
    const XATarget target = Target(row.reach);
    char value[16] = {};
    size_t got = 0;
    const XAOutcome read = target.getValue("user.k", value, sizeof value, &got);
    EXPECT_EQ(read.kind, row.failure);
    EXPECT_EQ(read.error, row.error);
    if (row.value != nullptr) {
        EXPECT_EQ(std::string(value, got), row.value);
        size_t size = 0;
        EXPECT_TRUE(target.listNames(nullptr, 0, &size).done());
        EXPECT_GT(size, 0u);
    }
    EXPECT_EQ(target.setValue("user.n", "w", 1, 0).done(), row.writes);
    EXPECT_EQ(xatest::GetXattr(file_, "user.n").has_value(), row.writes);
    if (row.writes) {
        EXPECT_TRUE(target.removeValue("user.n").done());
        EXPECT_FALSE(xatest::GetXattr(file_, "user.n").has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Platform, Targets, testing::ValuesIn(kTargetCases), xatest::RowName);

} // namespace
