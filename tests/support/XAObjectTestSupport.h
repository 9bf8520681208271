// What the unit tests of the program's classes share: registration and small conversions.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "cli/XACliHarness.h"
#include "engine/XAFile.h"
#include "engine/XAOperation.h"
#include "engine/XARegisterClasses.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFData.h"
#include "runtime/CFRef.h"
#include "runtime/CFString.h"
#include "support/XAOutputCapture.h"

namespace xatest {

// Registers the eight classes, once per test program.
inline void RegisterClassesOnce() {
    if (XAFileTypeID == kCFRuntimeNotATypeID) {
        XARegisterClasses();
    }
}

inline CFRef<CFStringRef> PathString(const std::string &path) {
    return CFRef<CFStringRef>::adopt(
        CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8));
}

inline std::string Bytes(CFDataRef data) {
    return std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(data)),
                       static_cast<size_t>(CFDataGetLength(data)));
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
        EXPECT_FALSE(XAOperationPerform(operation.get(), descriptor_, path_.get()));
        return output.messages();
    }

    TempDir dir_;
    std::string file_;
    CFRef<CFStringRef> path_;
    int descriptor_ = -1;
};

} // namespace xatest
