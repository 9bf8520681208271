// The growable array: contents kept across growth, room kept across refills, and growth that
// cannot be had leaving everything as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "XAFaultMalloc.h"
#include "runtime/XAGrowableArray.h"

namespace {

TEST(GrowableArray, KeepsItsElementsAsItGrows) {
    XAGrowableArray<size_t> array;
    for (size_t value = 0; value < 1000; ++value) {
        ASSERT_TRUE(array.append(value));
    }
    ASSERT_EQ(array.count(), 1000u);
    for (size_t value = 0; value < 1000; ++value) {
        EXPECT_EQ(array[value], value);
    }
    char *bytes = nullptr;
    XAGrowableArray<char> text;
    ASSERT_TRUE(text.append("ab", 2));
    ASSERT_NE(bytes = text.extend(3), nullptr);
    std::memcpy(bytes, "cd", 3);
    EXPECT_STREQ(text.data(), "abcd");
    EXPECT_EQ(text.count(), 5u);
}

// Refilling to the size it had allocates nothing.
TEST(GrowableArray, TruncatedArrayRefillsWithoutAllocating) {
    XAGrowableArray<int> array;
    for (int value = 0; value < 100; ++value) {
        ASSERT_TRUE(array.append(value));
    }
    array.truncate(10);
    EXPECT_EQ(array.count(), 10u);
    EXPECT_EQ(array.last(), 9);
    array.clear();
    XAFaultFailAllocations(0, 0);
    for (int value = 0; value < 100; ++value) {
        ASSERT_TRUE(array.append(value));
    }
    EXPECT_EQ(XAFaultAllocationCount(), 0);
}

TEST(GrowableArray, GrowthThatCannotBeHadLeavesItAsItWas) {
    XAGrowableArray<char> text;
    ASSERT_TRUE(text.append("hello", 6));
    size_t room = text.capacity();
    XAFaultFailRetriedAllocation(1);
    EXPECT_EQ(text.extend(room), nullptr);
    XAFaultFailAllocations(0, 0);
    EXPECT_EQ(text.count(), 6u);
    EXPECT_EQ(text.capacity(), room);
    EXPECT_STREQ(text.data(), "hello");
    // Sizes past what memory can address are refused without asking for memory.
    XAFaultFailAllocations(0, 0);
    EXPECT_EQ(text.extend(SIZE_MAX), nullptr);
    EXPECT_FALSE(text.reserve(SIZE_MAX));
    XAGrowableArray<uint64_t> wide;
    EXPECT_FALSE(wide.reserve(SIZE_MAX / 4));
    EXPECT_EQ(XAFaultAllocationCount(), 0);
    EXPECT_STREQ(text.data(), "hello");
}

} // namespace
