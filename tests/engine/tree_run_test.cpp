// The run of a recursive command in-process: what it holds while it walks follows the depth of
// the tree and its widest folder, not the number of files, since a walked entry is no object and
// its reads reuse the run's buffers.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/TreeWalkTestSupport.h"
#include "engine/XAJob.h"
#include "engine/XARegisterClasses.h"
#include "operations/XAOptionTable.h"
#include "runtime/CFAllocator.h"
#include "support/XATempDir.h"

namespace {

// The most bytes live on the heap at any write of the results, over the run of one job.
struct HeapPeak {
    size_t peak = 0;
    size_t writes = 0;
};

ssize_t SampleOnWrite(void *cookie, const char *, size_t size) {
    auto *sample = static_cast<HeapPeak *>(cookie);
    size_t live = xatest::LiveHeapBytes();
    sample->peak = live > sample->peak ? live : sample->peak;
    sample->writes += 1;
    return static_cast<ssize_t>(size);
}

// Makes folders of 100 files, each file with four attributes, under a new folder of dir.
std::string MakeTree(const xatest::TempDir &dir, const std::string &name, int folders) {
    for (int folder = 0; folder < folders; ++folder) {
        for (int file = 0; file < 100; ++file) {
            std::string path =
                dir.file(name + "/d" + std::to_string(folder) + "/f" + std::to_string(file));
            for (const char *attribute : {"user.a", "user.b", "user.c", "user.d"}) {
                setxattr(path.c_str(), attribute, "a value of some length", 22, 0);
            }
        }
    }
    return dir / name;
}

// Runs xattr -r -s k v -l top in-process, every write of the results sampled (unbuffered, so
// each line is seen as it is written); returns the peak above the heap before the job was made.
HeapPeak RunSampled(const std::string &top) {
    HeapPeak sample;
    cookie_io_functions_t functions = {nullptr, SampleOnWrite, nullptr, nullptr};
    FILE *results = fopencookie(&sample, "w", functions);
    FILE *messages = fopen("/dev/null", "w");
    EXPECT_NE(results, nullptr);
    EXPECT_NE(messages, nullptr);
    setvbuf(results, nullptr, _IONBF, 0);
    const size_t base = xatest::LiveHeapBytes();
    {
        XAOutput output(results, messages);
        const XAJobSetup setup = {XAOptionTableRows(), &output};
        const char *argv[] = {"xattr", "-r", "-s", "k", "v", "-l", top.c_str()};
        XAJobRef job = XAJobCreateWithArguments(kCFAllocatorDefault, setup, 7, argv);
        EXPECT_NE(job, nullptr);
        if (job != nullptr) {
            XAJobRun(job);
            CFRelease(job);
        }
    }
    fclose(results);
    fclose(messages);
    sample.peak = sample.peak > base ? sample.peak - base : 0;
    return sample;
}

TEST(TreeRunMemory, TwentyTimesTheFilesHoldNoMore) {
    xatest::TempDir dir("/dev/shm");
    ASSERT_TRUE(dir.ok());
    if (setxattr(dir.path().c_str(), "user.probe", "1", 1, 0) != 0) {
        GTEST_SKIP() << "the filesystem of " << dir.path() << " refuses user. attributes";
    }
    XARegisterClasses();
    const HeapPeak small = RunSampled(MakeTree(dir, "small", 2));
    const HeapPeak large = RunSampled(MakeTree(dir, "large", 40));
    // Each file writes its header and five attribute lines in several pieces.
    EXPECT_GT(large.writes, 4000U * 6);
    EXPECT_LT(large.peak, small.peak + size_t{16} * 1024) << "small " << small.peak;
}

} // namespace
