// The delete operation: what its perform call-back removes through a real descriptor (its option
// parser is in option_parsers_test.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "engine/XARegisterClasses.h"
#include "operations/XARemoveOperation.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFRef.h"
#include "support/XAObjectTestSupport.h"

namespace {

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

// The key's bytes name the attribute whether they are UTF-8 or not.
TEST_F(Remove, NonUTF8KeyRemovesThatName) {
    ASSERT_TRUE(xatest::SetXattr(file_, "user.\xff", "x"));
    EXPECT_EQ(RemoveKey("\xff"), "");
    EXPECT_FALSE(xatest::GetXattr(file_, "user.\xff").has_value());
    EXPECT_EQ(Names().size(), 2u);
}

} // namespace
