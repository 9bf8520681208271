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

// Runs xattr with arguments in-process, every write of the results and the messages sampled
// (unbuffered, so each line is seen as it is written); returns the peak above the heap before the
// job was made.
HeapPeak RunSampled(const std::vector<std::string> &arguments) {
    HeapPeak sample;
    cookie_io_functions_t functions = {nullptr, SampleOnWrite, nullptr, nullptr};
    FILE *results = fopencookie(&sample, "w", functions);
    FILE *messages = fopencookie(&sample, "w", functions);
    EXPECT_NE(results, nullptr);
    EXPECT_NE(messages, nullptr);
    setvbuf(results, nullptr, _IONBF, 0);
    setvbuf(messages, nullptr, _IONBF, 0);
    std::vector<const char *> argv = {"xattr"};
    for (const std::string &argument : arguments) {
        argv.push_back(argument.c_str());
    }
    const size_t base = xatest::LiveHeapBytes();
    {
        XAOutput output(results, messages);
        const XAJobSetup setup = {XAOptionTableRows(), &output};
        XAJobRef job = XAJobCreateWithArguments(kCFAllocatorDefault, setup,
                                                static_cast<int>(argv.size()), argv.data());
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
    const std::string smallTree = MakeTree(dir, "small", 2);
    const std::string largeTree = MakeTree(dir, "large", 40);
    // A set and a list or a dump of every file; last, a delete of all its attributes, listed.
    for (const char *operation : {"-l", "--dump", "-da"}) {
        SCOPED_TRACE(operation);
        const HeapPeak small = RunSampled({"-r", "-s", "k", "v", operation, "-l", smallTree});
        const HeapPeak large = RunSampled({"-r", "-s", "k", "v", operation, "-l", largeTree});
        // Each file writes at least its header or block in pieces.
        EXPECT_GT(large.writes, 4000U);
        EXPECT_LT(large.peak, small.peak + size_t{16} * 1024) << "small " << small.peak;
    }
}

// Writes a dump of files blocks, each naming with four attributes a file that is not there, in
// a folder of its own that is, so that the restore opens a folder and writes a message for each
// attribute.
std::string WriteDump(const xatest::TempDir &dir, const std::string &name, int files) {
    std::string text;
    for (int file = 0; file < files; ++file) {
        std::string folder = "k";
        folder += std::to_string(file);
        dir.folder(folder);
        text.append("# file: ").append(dir / folder).append("/missing/f\n");
        for (const char *attribute : {"user.a=\"text\"", "user.b=0x00ff", "user.c=0sAAE=", "d=v"}) {
            text.append(attribute).append("\n");
        }
        text += "\n";
    }
    return dir.file(name, text);
}

TEST(TreeRunMemory, TwentyTimesTheDumpRestoresInNoMore) {
    xatest::TempDir dir("/dev/shm");
    ASSERT_TRUE(dir.ok());
    XARegisterClasses();
    const std::string smallDump = WriteDump(dir, "small", 200);
    const std::string largeDump = WriteDump(dir, "large", 4000);
    // As written, and below a folder, whose resolution keeps folders open between blocks.
    for (const std::vector<std::string> &root :
         {std::vector<std::string>{}, std::vector<std::string>{"--root", "/"}}) {
        SCOPED_TRACE(root.empty() ? "as written" : "below the folder");
        std::vector<std::string> small = {"--restore", smallDump};
        std::vector<std::string> large = {"--restore", largeDump};
        small.insert(small.end(), root.begin(), root.end());
        large.insert(large.end(), root.begin(), root.end());
        const HeapPeak smallPeak = RunSampled(small);
        const HeapPeak largePeak = RunSampled(large);
        EXPECT_GE(largePeak.writes, 4000U * 4);
        EXPECT_LT(largePeak.peak, smallPeak.peak + size_t{16} * 1024) << "small " << smallPeak.peak;
    }
}

} // namespace
