// Get and list performed in process: what they print reaches the results stream that the
// caller set, in both layouts, and nothing reaches the messages stream.
#include <gtest/gtest.h>

#include <string>

#include "operations/XAGetOperation.h"
#include "operations/XAListOperation.h"
#include "operations/XAValueRendering.h"
#include "support/XAObjectTestSupport.h"

namespace {

class GetList : public xatest::OperationTargetTest {
  protected:
    void SetUp() override {
        OperationTargetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(xatest::SetXattr(file_, "user.note", "hello"));
        ASSERT_TRUE(xatest::SetXattr(file_, "user.notebook", "\xff"));
    }
    // Performs operation (an owned reference) on the target; returns the results stream.
    std::string ResultsOf(XAOperationRef created) {
        auto operation = CFRef<XAOperationRef>::adopt(created);
        xatest::OutputCapture output;
        EXPECT_FALSE(
            XAOperationPerform(operation.get(), xatest::DefaultPlan(), target(), output.output()));
        EXPECT_EQ(output.messages(), "");
        return output.results();
    }
};

TEST_F(GetList, GetPrintsToTheResultsStream) {
    auto get = XAGetOperationCreateWithKey(kCFAllocatorDefault, "note");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(ResultsOf(get), file_ + "\n\tuser.note\thello\n");
    get = XAGetOperationCreateWithKey(kCFAllocatorDefault, "note");
    ASSERT_NE(get, nullptr);
    XAGetOperationSetParseable(get, XAOptionLayoutParseable);
    EXPECT_EQ(ResultsOf(get), file_ + ":\nuser.note=hello\n");
}

TEST_F(GetList, ListPrintsToTheResultsStream) {
    auto list = XAListOperationCreate(kCFAllocatorDefault);
    ASSERT_NE(list, nullptr);
    XAListOperationSetParseable(list, XAOptionLayoutParseable);
    std::string results = ResultsOf(list);
    EXPECT_EQ(results.rfind(file_ + ":\n", 0), 0u) << results;
    EXPECT_NE(results.find("\nuser.note=hello\n"), std::string::npos) << results;
    EXPECT_NE(results.find("\nuser.notebook=<0xff>\n"), std::string::npos) << results;
}

} // namespace
