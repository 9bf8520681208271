// The snapshot of a file entry: one record per attribute in the order the system lists them, the
// walk ending at the first attribute that does not load, and nothing changed by the operations
// of the same command.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "engine/XAFile.h"
#include "engine/XAJob.h"
#include "engine/XARegisterClasses.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFRef.h"
#include "runtime/XABudgetAllocator.h"
#include "snapshot/XAAttribute.h"
#include "snapshot/XAFileSnapshot.h"
#include "support/XAAttributeContents.h"
#include "support/XAJobContents.h"
#include "support/XAObjectTestSupport.h"
#include "support/XATableRows.h"

namespace {

using xatest::Bytes;
using xatest::PathString;
using xatest::RegisterClassesOnce;

using namespace std::string_literals;

// A record as the tests see it: the raw value, which names the attribute among those set.
std::vector<std::string> SnapshotValues(XAFileRef file) {
    std::vector<std::string> values;
    CFArrayRef records = XAFileGetAttributes(file);
    for (CFIndex index = 0; index < CFArrayGetCount(records); ++index) {
        auto record = static_cast<XAAttributeRef>(CFArrayGetValueAtIndex(records, index));
        values.push_back(Bytes(XAAttributeGetData(record)));
    }
    return values;
}

class Snapshot : public testing::Test {
  protected:
    void SetUp() override {
        RegisterClassesOnce();
        ASSERT_TRUE(dir_.ok());
        file_ = dir_.file("f");
    }
    CFRef<XAFileRef> Entry(const std::string &path) {
        return CFRef<XAFileRef>::adopt(
            XAFileCreateWithPath(kCFAllocatorDefault, PathString(path).get()));
    }
    xatest::TempDir dir_;
    std::string file_;
};

// ---- Which records a snapshot holds. Every value is distinct, so it names its attribute.

struct Attribute {
    std::string name;
    std::string value;
    bool loads;
};

struct WalkCase {
    const char *name;
    std::vector<Attribute> attributes;
};

void PrintTo(const WalkCase &row, std::ostream *os) {
    *os << row.name;
}

const WalkCase kWalkCases[] = {
    {"AllLoad", {{"user.a", "1", true}, {"user.b", "\xff", true}, {"user.c", "three", true}}},
    {"EmptyValueEndsTheWalk",
     {{"user.a", "1", true}, {"user.e", "", false}, {"user.c", "3", true}}},
    {"TruncatedSequenceEndsTheWalk",
     {{"user.a", "1", true}, {"user.t", "abc\xe2", false}, {"user.x", "\xff\xfe", true}}},
    {"NameNotUTF8StillLoads", {{"user.\xff", "v", true}, {"user.b", "w", true}}},
};

class Walk : public Snapshot, public testing::WithParamInterface<WalkCase> {};

TEST_P(Walk, RecordsUpToTheFirstThatDoesNotLoad) {
    XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
    const WalkCase &row = GetParam();
    for (const auto &attribute : row.attributes) {
        ASSERT_TRUE(xatest::SetXattr(file_, attribute.name, attribute.value));
    }
    // The listing order is the filesystem's: the expected records follow it.
    std::vector<std::string> expected;
    for (const auto &name : xatest::ListedNames(file_)) {
        const Attribute *found = nullptr;
        for (const auto &attribute : row.attributes) {
            if (attribute.name == name) {
                found = &attribute;
            }
        }
        if (found == nullptr) {
            GTEST_SKIP() << "the filesystem adds its own attribute " << name;
        }
        if (!found->loads) {
            break;
        }
        expected.push_back(found->value);
    }
    auto entry = Entry(file_);
    ASSERT_TRUE(entry);
    EXPECT_EQ(SnapshotValues(entry.get()), expected);
}

INSTANTIATE_TEST_SUITE_P(Snapshot, Walk, testing::ValuesIn(kWalkCases), xatest::RowName);

// ---- Values of every length around the budget allocator's boundaries, on tmpfs (which holds
// values up to the kernel's 64 KiB): the record of each is whole, holds the value byte for byte
// and takes its bytes and at most 64 more of the budget.

struct LengthCase {
    const char *name;
    size_t low;
    size_t high;
};

void PrintTo(const LengthCase &row, std::ostream *os) {
    *os << row.name;
}

const LengthCase kLengthCases[] = {
    {"Short", 1, 40},
    // The largest record carved from a chunk, and the smallest with a block of its own.
    {"AroundTheLargestCarved", 16300, 16340},
    // Just under the 64 KiB of a chunk, and the kernel's largest value.
    {"JustUnderAChunk", 65504, 65519},
    {"Largest", 65520, 65536},
};

class Lengths : public Snapshot, public testing::WithParamInterface<LengthCase> {
  protected:
    xatest::TempDir shm_{"/dev/shm"};
};

TEST_P(Lengths, RecordHoldsTheValueInItsBytesAndLittleMore) {
    ASSERT_TRUE(shm_.ok());
    XA_SKIP_WITHOUT_USER_XATTRS(shm_.path());
    const std::string file = shm_.file("f");
    const std::string name = "user.v";
    auto budget = CFRef<CFAllocatorRef>::adopt(
        XABudgetAllocatorCreate(kCFAllocatorDefault, CFIndex{1} << 20));
    ASSERT_TRUE(budget);
    for (size_t length = GetParam().low; length <= GetParam().high; ++length) {
        std::string value(length, 'v');
        value[length / 2] = '\xff'; // a description as its text
        value[length - 1] = static_cast<char>(length % 251);
        ASSERT_TRUE(xatest::SetXattr(file, name, value)) << length;
        auto entry = CFRef<XAFileRef>::adopt(
            XAFileCreateWithPath(kCFAllocatorDefault, PathString(file).get(), budget.get()));
        ASSERT_TRUE(entry);
        const CFIndex taken = XABudgetAllocatorGetBytesInUse(budget.get());
        ASSERT_EQ(SnapshotValues(entry.get()), std::vector<std::string>{value}) << length;
        EXPECT_LE(taken, static_cast<CFIndex>(length + name.size() + 64)) << length;
        auto record = static_cast<XAAttributeRef>(
            CFArrayGetValueAtIndex(XAFileGetAttributes(entry.get()), 0));
        ASSERT_NE(XAAttributeGetName(record), nullptr);
        EXPECT_STREQ(CFStringGetCStringPtr(XAAttributeGetName(record), kCFStringEncodingUTF8),
                     name.c_str());
        EXPECT_NE(XAAttributeGetValue(record), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Snapshot, Lengths, testing::ValuesIn(kLengthCases), xatest::RowName);

// ---- Files with nothing to record

TEST_F(Snapshot, FileWithoutAttributesIsEmpty) {
    auto entry = Entry(file_);
    ASSERT_TRUE(entry);
    EXPECT_EQ(CFArrayGetCount(XAFileGetAttributes(entry.get())), 0);
}

TEST_F(Snapshot, PathThatDoesNotOpenIsEmpty) {
    auto entry = Entry(dir_ / "missing");
    ASSERT_TRUE(entry);
    EXPECT_EQ(CFArrayGetCount(XAFileGetAttributes(entry.get())), 0);
}

// A FIFO without a writer must not hang the making of its entry.
TEST_F(Snapshot, FifoDoesNotBlock) {
    std::string fifo = dir_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto entry = Entry(fifo);
    ASSERT_TRUE(entry);
    EXPECT_EQ(CFArrayGetCount(XAFileGetAttributes(entry.get())), 0);
}

// ---- What refreshing does to a snapshot already taken

TEST_F(Snapshot, RefreshRebuildsWithoutDuplicates) {
    XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
    ASSERT_TRUE(xatest::SetXattr(file_, "user.a", "1"));
    auto entry = Entry(file_);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(xatest::SetXattr(file_, "user.a", "2"));
    XAFileRefreshAttributes(entry.get());
    EXPECT_EQ(SnapshotValues(entry.get()), std::vector<std::string>{"2"});
}

TEST_F(Snapshot, FileGoneLeavesTheSnapshotAsItWas) {
    XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
    ASSERT_TRUE(xatest::SetXattr(file_, "user.a", "1"));
    auto entry = Entry(file_);
    ASSERT_TRUE(entry);
    ASSERT_EQ(unlink(file_.c_str()), 0);
    XAFileRefreshAttributes(entry.get());
    EXPECT_EQ(SnapshotValues(entry.get()), std::vector<std::string>{"1"});
}

// ---- The snapshot is taken while the command line is read, before any operation runs

TEST_F(Snapshot, OperationsOfTheCommandLeaveItAsRead) {
    XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
    ASSERT_TRUE(xatest::SetXattr(file_, "user.a", "old"));
    ASSERT_TRUE(xatest::SetXattr(file_, "user.b", "gone"));
    const char *argv[] = {"xattr", "-s", "a", "new", "-s", "c", "added", "-d", "b", file_.c_str()};
    xatest::OutputCapture output;
    auto job = CFRef<XAJobRef>::adopt(XAJobCreateWithArguments(
        kCFAllocatorDefault, xatest::JobSetup(output.output()), std::size(argv), argv));
    ASSERT_TRUE(job);
    XAJobRun(job.get());
    EXPECT_EQ(xatest::GetXattr(file_, "user.a"), "new");
    EXPECT_EQ(xatest::GetXattr(file_, "user.c"), "added");
    EXPECT_EQ(xatest::GetXattr(file_, "user.b"), std::nullopt);

    auto entry = static_cast<XAFileRef>(CFArrayGetValueAtIndex(XAJobGetFiles(job.get()), 0));
    std::vector<std::string> values = SnapshotValues(entry);
    EXPECT_EQ(std::multiset<std::string>(values.begin(), values.end()),
              (std::multiset<std::string>{"old", "gone"}));
}

} // namespace
