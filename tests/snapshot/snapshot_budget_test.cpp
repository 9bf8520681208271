// The snapshot budget of a job: once its file entries' records have taken the budget, later
// snapshots end early, silently, and everything the command asked for is still done and shown.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <iterator>
#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "engine/XAFile.h"
#include "engine/XAJob.h"
#include "runtime/CFRef.h"
#include "runtime/XABudgetAllocator.h"
#include "snapshot/XAAttribute.h"
#include "support/XAAttributeContents.h"
#include "support/XAJobContents.h"
#include "support/XAObjectTestSupport.h"
#include "support/XAOutputCapture.h"

namespace {

using xatest::Bytes;
using xatest::RegisterClassesOnce;

constexpr int kFiles = 8;
constexpr CFIndex kSmallBudget = CFIndex{8} * 1024;
const char *const kNames[] = {"user.k1", "user.k2", "user.k3"};

// A value of about a kilobyte that names its file and attribute; the last attribute of each
// file is not text, so that its record holds a description.
std::string ValueFor(int file, int attribute) {
    std::string value = "file " + std::to_string(file) + " attribute " + std::to_string(attribute);
    value.resize(1000, static_cast<char>('a' + attribute));
    if (attribute == 2) {
        value[0] = '\xff';
    }
    return value;
}

struct JobRun {
    std::string results;
    std::string messages;
    int records = 0;         // records in all snapshots together
    CFIndex recordBytes = 0; // what the records took of the budget
};

class SnapshotBudget : public testing::Test {
  protected:
    void SetUp() override {
        RegisterClassesOnce();
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        for (int file = 0; file < kFiles; ++file) {
            std::string path = dir_.file("f" + std::to_string(file));
            for (int attribute = 0; attribute < 3; ++attribute) {
                ASSERT_TRUE(xatest::SetXattr(path, kNames[attribute], ValueFor(file, attribute)));
            }
            files_.push_back(path);
        }
    }

    // Builds a job with budget over the files, checks its snapshots, and runs it.
    JobRun RunWithBudget(CFIndex budget) {
        std::vector<const char *> argv = {"xattr", "-l", "-g", "k2", "-gp", "k3"};
        for (const std::string &file : files_) {
            argv.push_back(file.c_str());
        }
        JobRun run;
        xatest::OutputCapture output;
        auto job = CFRef<XAJobRef>::adopt(XAJobCreateWithSnapshotBudget(
            kCFAllocatorDefault, xatest::JobSetup(output.output()), budget));
        EXPECT_TRUE(job);
        if (!job) {
            return run;
        }
        EXPECT_TRUE(XAJobParseArguments(job.get(), static_cast<int>(argv.size()), argv.data()));
        CheckSnapshots(XAJobGetFiles(job.get()), &run);
        XAJobRun(job.get());
        run.results = output.results();
        run.messages = output.messages();
        return run;
    }

    // Every record that a snapshot holds is whole, and the records of each file are those of
    // its first attributes in list order.
    void CheckSnapshots(CFArrayRef entries, JobRun *run) {
        ASSERT_EQ(CFArrayGetCount(entries), kFiles);
        for (int file = 0; file < kFiles; ++file) {
            auto entry = static_cast<XAFileRef>(CFArrayGetValueAtIndex(entries, file));
            CFArrayRef records = XAFileGetAttributes(entry);
            std::vector<std::string> listed = xatest::ListedNames(files_[file]);
            ASSERT_LE(CFArrayGetCount(records), static_cast<CFIndex>(listed.size()));
            for (CFIndex index = 0; index < CFArrayGetCount(records); ++index) {
                auto record = static_cast<XAAttributeRef>(CFArrayGetValueAtIndex(records, index));
                ASSERT_NE(XAAttributeGetValue(record), nullptr);
                EXPECT_EQ(Bytes(XAAttributeGetData(record)),
                          xatest::GetXattr(files_[file], listed[index]));
                run->recordBytes = XABudgetAllocatorGetBytesInUse(CFGetAllocator(record));
                run->records += 1;
            }
        }
    }

    xatest::TempDir dir_;
    std::vector<std::string> files_;
};

TEST_F(SnapshotBudget, ASmallBudgetEndsLaterSnapshotsAndChangesNoOutput) {
    JobRun full = RunWithBudget(kXAJobSnapshotBudget);
    JobRun bounded = RunWithBudget(kSmallBudget);
    EXPECT_EQ(full.records, kFiles * 3);
    EXPECT_GT(bounded.records, 0);
    EXPECT_LT(bounded.records, full.records);
    EXPECT_LE(bounded.recordBytes, kSmallBudget);

    EXPECT_EQ(bounded.results, full.results);
    EXPECT_EQ(bounded.messages, "");
    EXPECT_EQ(full.messages, "");
    // Every file's every value is listed, the last file's too.
    for (int file = 0; file < kFiles; ++file) {
        for (int attribute = 0; attribute < 2; ++attribute) {
            EXPECT_NE(bounded.results.find(ValueFor(file, attribute)), std::string::npos)
                << "file " << file << " attribute " << attribute;
        }
    }
}

// A budget that holds nothing leaves every snapshot empty, and the command still does all.
TEST_F(SnapshotBudget, NoBudgetAtAllLeavesEverySnapshotEmpty) {
    JobRun full = RunWithBudget(kXAJobSnapshotBudget);
    JobRun none = RunWithBudget(0);
    EXPECT_EQ(none.records, 0);
    EXPECT_EQ(none.results, full.results);
    EXPECT_EQ(none.messages, "");
}

} // namespace
