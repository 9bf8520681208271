// A job whose needed memory runs short gives its snapshots up: every file entry's records are
// released (the snapshot allocator then holds nothing), later entries get none, the allocation
// that failed is had, and the command still does all it was asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XAFaultMalloc.h"
#include "cli/XACliHarness.h"
#include "engine/XAFile.h"
#include "engine/XAJob.h"
#include "runtime/CFRef.h"
#include "runtime/XABudgetAllocator.h"
#include "runtime/XAMemory.h"
#include "support/XAJobContents.h"
#include "support/XAObjectTestSupport.h"
#include "support/XAOutputCapture.h"

namespace {

// The records that the entries of files hold, all together.
CFIndex Records(CFArrayRef files) {
    CFIndex records = 0;
    for (CFIndex index = 0; index < CFArrayGetCount(files); ++index) {
        records += CFArrayGetCount(
            XAFileGetAttributes(static_cast<XAFileRef>(CFArrayGetValueAtIndex(files, index))));
    }
    return records;
}

// The allocator of the first record of the first entry that has one.
CFAllocatorRef RecordAllocator(CFArrayRef files) {
    for (CFIndex index = 0; index < CFArrayGetCount(files); ++index) {
        CFArrayRef records =
            XAFileGetAttributes(static_cast<XAFileRef>(CFArrayGetValueAtIndex(files, index)));
        if (CFArrayGetCount(records) > 0) {
            return CFGetAllocator(CFArrayGetValueAtIndex(records, 0));
        }
    }
    return nullptr;
}

TEST(JobMemory, SnapshotsGiveWayToTheCommand) {
    xatest::RegisterClassesOnce();
    xatest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(dir.path());
    std::vector<std::string> paths;
    for (const char *name : {"a", "b", "c"}) {
        paths.push_back(dir.file(name));
        ASSERT_TRUE(xatest::SetXattr(paths.back(), "user.k", std::string(100, *name)));
        ASSERT_TRUE(xatest::SetXattr(paths.back(), "user.m", name));
    }
    xatest::OutputCapture output;
    auto job =
        CFRef<XAJobRef>::adopt(XAJobCreate(kCFAllocatorDefault, xatest::JobSetup(output.output())));
    ASSERT_TRUE(job);
    const char *argv[] = {"xattr", "-gp", "m", paths[0].c_str(), paths[1].c_str()};
    ASSERT_TRUE(XAJobParseArguments(job.get(), 5, argv));
    CFArrayRef files = XAJobGetFiles(job.get());
    ASSERT_EQ(Records(files), 4);
    CFRef<CFAllocatorRef> records = CFRef<CFAllocatorRef>::retain(RecordAllocator(files));
    ASSERT_GT(XABudgetAllocatorGetBytesInUse(records.get()), 0);

    // The next file's first allocation fails once: the snapshots go, and the file is taken.
    XAFaultFailAllocations(1, 1);
    const char *more[] = {paths[2].c_str()};
    EXPECT_EQ(XAJobParseFiles(job.get(), 1, more), 1);
    EXPECT_GE(XAFaultAllocationCount(), 2);
    XAFaultFailAllocations(0, 0);
    EXPECT_TRUE(XAMemoryRefusesExpendable());
    ASSERT_EQ(CFArrayGetCount(files), 3);
    EXPECT_EQ(Records(files), 0);
    EXPECT_EQ(XABudgetAllocatorGetBytesInUse(records.get()), 0);

    XAJobRun(job.get());
    EXPECT_EQ(output.results(),
              paths[0] + ":\nuser.m=a\n" + paths[1] + ":\nuser.m=b\n" + paths[2] + ":\nuser.m=c\n");
    EXPECT_EQ(output.messages(), "");
    job = CFRef<XAJobRef>();
    // The job's account ended with it.
    EXPECT_FALSE(XAMemoryRefusesExpendable());
}

} // namespace
