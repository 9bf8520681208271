// The delete operation: its option parser under the parser contract, and what its perform
// call-back removes through a real descriptor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "engine/XARegisterClasses.h"
#include "operations/XAOptionTable.h"
#include "operations/XARemoveOperation.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFRef.h"
#include "support/XAObjectTestSupport.h"

namespace {

using xatest::RegisterClassesOnce;

struct DeleteParseCase {
    const char *name;
    std::vector<const char *> arguments;
    int result;
    CFIndex appended;
};

void PrintTo(const DeleteParseCase &row, std::ostream *os) {
    *os << row.name;
}

const DeleteParseCase kDeleteParseCases[] = {
    {"Delete", {"--delete", "k"}, 2, 1},
    {"ShortD", {"-d", "k", "f"}, 2, 1},
    {"ShortRm", {"-rm", "k"}, 2, 1},
    {"InvalidUTF8KeyStillMakesAnOperation", {"-d", "\xff"}, 2, 1},
    {"Alone", {"-rm"}, -1, 0},
    {"Abbreviated", {"--del", "k"}, 0, 0},
    {"ValueAttached", {"-d=k", "f"}, 0, 0},
    {"CaseCounts", {"-D", "k"}, 0, 0},
    {"GetIsNotDelete", {"-g", "k"}, 0, 0},
};

class DeleteParse : public testing::TestWithParam<DeleteParseCase> {
  protected:
    void SetUp() override { RegisterClassesOnce(); }
};

TEST_P(DeleteParse, Contract) {
    const DeleteParseCase &row = GetParam();
    auto job = CFRef<XAJobRef>::adopt(XAJobCreate(kCFAllocatorDefault));
    ASSERT_TRUE(job);
    xatest::OutputCapture output;
    int result = XAJobParseDeleteOption(job.get(), static_cast<int>(row.arguments.size()),
                                        row.arguments.data());
    EXPECT_EQ(output.messages(), "");
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(CFArrayGetCount(XAJobGetOperations(job.get())), row.appended);
}

INSTANTIATE_TEST_SUITE_P(DeleteOption, DeleteParse, testing::ValuesIn(kDeleteParseCases),
                         [](const auto &info) { return std::string(info.param.name); });

class Remove : public xatest::OperationTargetTest {
  protected:
    void SetUp() override {
        OperationTargetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(xatest::SetXattr(file_, "user.note", "v"));
        ASSERT_TRUE(xatest::SetXattr(file_, "user.other", "w"));
    }
    // Removes key from the target; returns standard error.
    std::string RemoveKey(const char *key) {
        return PerformOn(XARemoveOperationCreateWithKey(kCFAllocatorDefault, key));
    }
    std::vector<std::string> Names() { return xatest::UserXattrNames(file_); }
};

TEST_F(Remove, BareKeyRemovesTheUserAttributeOnly) {
    EXPECT_EQ(RemoveKey("note"), "");
    EXPECT_EQ(Names(), std::vector<std::string>{"user.other"});
}

TEST_F(Remove, QualifiedKeyAsTyped) {
    EXPECT_EQ(RemoveKey("user.other"), "");
    EXPECT_EQ(Names(), std::vector<std::string>{"user.note"});
}

TEST_F(Remove, MissingAttributeIsSilent) {
    EXPECT_EQ(RemoveKey("absent"), "");
    EXPECT_EQ(RemoveKey("note"), "");
    EXPECT_EQ(RemoveKey("note"), "");
    EXPECT_EQ(Names(), std::vector<std::string>{"user.other"});
}

// Any refusal but a missing attribute is reported: here a name longer than Linux allows.
TEST_F(Remove, RefusedRemovalIsReported) {
    std::string key(300, 'k');
    EXPECT_EQ(RemoveKey(key.c_str()),
              "xattr: " + file_ + ": user." + key + ": name is longer than 255 bytes\n");
}

TEST_F(Remove, InvalidUTF8KeyRemovesNothing) {
    ASSERT_TRUE(xatest::SetXattr(file_, "user.\xff", "x"));
    EXPECT_EQ(RemoveKey("\xff"), "xattr: " + file_ + ": user.\xff: key is not valid UTF-8\n");
    EXPECT_EQ(xatest::GetXattr(file_, "user.\xff"), "x");
}

} // namespace
