// What the unit tests of the program's classes share: registration and small conversions.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "engine/XAFile.h"
#include "engine/XAJob.h"
#include "engine/XAOperation.h"
#include "engine/XARegisterClasses.h"
#include "operations/XAOptionTable.h"
#include "platform/XATarget.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFData.h"
#include "runtime/CFRef.h"
#include "runtime/CFString.h"
#include "support/XAJobContents.h"
#include "support/XAOutputCapture.h"

namespace xatest {

// Registers the program's classes, once per test program.
inline void RegisterClassesOnce() {
    if (XAFileTypeID == kCFRuntimeNotATypeID) {
        XARegisterClasses();
    }
}

// What the entry point hands a job: the program's option rows, and output.
// The plan of a command line without settings, as the run hands it to the operations.
inline const XAPlan &DefaultPlan() {
    static const XAPlan plan;
    return plan;
}

inline XAJobSetup JobSetup(XAOutput &output) {
    return {XAOptionTableRows(), &output};
}

inline CFRef<CFStringRef> PathString(const std::string &path) {
    return CFRef<CFStringRef>::adopt(
        CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8));
}

inline std::string Bytes(CFDataRef data) {
    return std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(data)),
                       static_cast<size_t>(CFDataGetLength(data)));
}

// What one call of a parser (a named option parser or the whole argument loop) made of words in
// a fresh job, and what it said on standard error.
struct ParseOutcome {
    int result = 0;
    CFIndex operations = 0;
    CFIndex files = 0;
    bool listOperation = false;
    std::string messages;
};

template <typename Parser>
ParseOutcome ParseInFreshJob(Parser parser, const std::vector<std::string> &words) {
    ParseOutcome outcome;
    OutputCapture output;
    auto job = CFRef<XAJobRef>::adopt(XAJobCreate(kCFAllocatorDefault, JobSetup(output.output())));
    if (!job) {
        ADD_FAILURE() << "no job";
        return outcome;
    }
    std::vector<const char *> arguments;
    arguments.reserve(words.size());
    for (const auto &word : words) {
        arguments.push_back(word.c_str());
    }
    outcome.result =
        static_cast<int>(parser(job.get(), static_cast<int>(arguments.size()), arguments.data()));
    outcome.messages = output.messages();
    outcome.operations = CFArrayGetCount(XAJobGetOperations(job.get()));
    outcome.files = CFArrayGetCount(XAJobGetFiles(job.get()));
    outcome.listOperation = XAJobGetListOperation(job.get()) != nullptr;
    return outcome;
}

// A fixture with one empty target file in a fresh folder, open read-only as the run opens it,
// on which an operation can be performed.
class OperationTargetTest : public testing::Test {
  protected:
    void SetUp() override {
        RegisterClassesOnce();
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        file_ = dir_.file("target");
        path_ = PathString(file_);
        descriptor_ = open(file_.c_str(), O_RDONLY);
        ASSERT_GE(descriptor_, 0);
    }
    void TearDown() override {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    // Performs operation (an owned reference) on the target; returns standard error.
    std::string PerformOn(XAOperationRef created) {
        auto operation = CFRef<XAOperationRef>::adopt(created);
        EXPECT_TRUE(operation);
        if (!operation) {
            return "";
        }
        OutputCapture output;
        EXPECT_FALSE(XAOperationPerform(operation.get(), DefaultPlan(), target(), output.output()));
        return output.messages();
    }
    // The target file as the run hands it to an operation.
    XATarget target() const { return XATarget::OnDescriptor(descriptor_, file_.c_str()); }

    TempDir dir_;
    std::string file_;
    CFRef<CFStringRef> path_;
    int descriptor_ = -1;
};

} // namespace xatest
