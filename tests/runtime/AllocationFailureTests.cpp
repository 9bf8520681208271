// Every constructor, with each of its allocations made to fail in turn (by the failing allocator
// this test program is linked with): a NULL or false result, nothing half-made left behind (the
// sanitizer build reports leaks), and success once memory is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>

#include "RuntimeTestSupport.h"
#include "XAFaultMalloc.h"
#include "XAReleaseCount.h"
#include "XATestObject.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFArray.h"
#include "runtime/CFData.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"
#include "support/XATableRows.h"

namespace {

struct FailureRow {
    const char *name;
    // Makes the thing and gives it up again; true when it was made.
    bool (*attempt)();
};

// Failures name the row, not its bytes.
void PrintTo(const FailureRow &row, std::ostream *out) {
    *out << row.name;
}

bool Released(CFTypeRef cf) {
    if (cf == nullptr) {
        return false;
    }
    CFRelease(cf);
    return true;
}

CFStringRef CreateTestString() {
    return CFStringCreateWithCString(nullptr, "n\xC3\xA4me", kCFStringEncodingUTF8);
}

const FailureRow kFailureRows[] = {
    {"StringFromCString", [] { return Released(CreateTestString()); }},
    {"StringWithFormat",
     [] { return Released(CFStringCreateWithFormat(nullptr, nullptr, "%s/%d", "dir", 7)); }},
    {"DataCopy",
     [] { return Released(CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>("abc"), 3)); }},
    {"DataAdopt",
     [] {
         void *buffer = std::calloc(1, 16);
         return Released(CFDataCreateWithBytesNoCopy(nullptr, static_cast<uint8_t *>(buffer), 16,
                                                     kCFAllocatorMalloc));
     }},
    {"DataDescription",
     [] {
         CFRef<CFDataRef> data = CFRef<CFDataRef>::adopt(
             CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>("a"), 1));
         return data && Released(CFCopyDescription(data.get()));
     }},
    {"ClassInstanceAndDescription",
     [] {
         CFRef<XATestObjectRef> object = CFRef<XATestObjectRef>::adopt(XATestObjectCreate(nullptr));
         return object && Released(CFCopyDescription(object.get()));
     }},
    {"CopyUTF8String",
     [] {
         CFRef<CFStringRef> string = CFRef<CFStringRef>::adopt(CreateTestString());
         XAMallocHolder bytes(XACopyUTF8String(string.get()));
         return bytes && std::strcmp(bytes.get(), "n\xC3\xA4me") == 0;
     }},
    // A refused append leaves the array and the element as they were.
    {"ArrayGrowth",
     [] {
         CFRef<XATestObjectRef> object = CFRef<XATestObjectRef>::adopt(XATestObjectCreate(nullptr));
         CFRef<CFMutableArrayRef> array = CFRef<CFMutableArrayRef>::adopt(
             CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
         if (!object || !array) {
             return false;
         }
         for (CFIndex appended = 0; appended < 9; appended++) {
             if (!CFArrayAppendValue(array.get(), object.get())) {
                 EXPECT_EQ(CFArrayGetCount(array.get()), appended);
                 EXPECT_EQ(CFGetRetainCount(object.get()), appended + 1);
                 return false;
             }
         }
         return true;
     }},
};

class AllocationFailureTest : public ::testing::TestWithParam<FailureRow> {
  protected:
    void TearDown() override { XAFaultFailAllocations(0, 0); }
};

TEST_P(AllocationFailureTest, EachAllocationMayFail) {
    constexpr int kEnough = 16;
    int failures = 0;
    for (int nth = 1; nth <= kEnough; nth++) {
        XAFaultFailRetriedAllocation(nth);
        failures += GetParam().attempt() ? 0 : 1;
    }
    XAFaultFailAllocations(0, 0);
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, kEnough) << "never succeeded: more than " << kEnough << " allocations?";
    EXPECT_TRUE(GetParam().attempt());
}

INSTANTIATE_TEST_SUITE_P(Runtime, AllocationFailureTest, ::testing::ValuesIn(kFailureRows),
                         xatest::RowName);

// Sizes not above zero are refused, and deallocating NULL releases nothing.
TEST(AllocatorTest, RefusesSizesNotAboveZero) {
    EXPECT_EQ(CFAllocatorAllocate(nullptr, 0, 0), nullptr);
    EXPECT_EQ(CFAllocatorAllocate(kCFAllocatorMalloc, -1, 0), nullptr);
    const long released = XAReleaseCount();
    CFAllocatorDeallocate(nullptr, nullptr);
    EXPECT_EQ(XAReleaseCount(), released);
}

// The buffer holder frees on every path and hands its bytes over on leak().
TEST(MallocHolderTest, FreesUnlessLeaked) {
    const long released = XAReleaseCount();
    { XAMallocHolder dropped(std::malloc(8)); }
    EXPECT_EQ(XAReleaseCount(), released + 1) << "a holder that goes frees what it holds";
    XAMallocHolder first(std::malloc(8));
    XAMallocHolder second(std::move(first));
    EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): a moved-from holder is empty
    ASSERT_TRUE(second);
    void *bytes = second.leak();
    EXPECT_FALSE(second);
    std::free(bytes);
}

} // namespace
