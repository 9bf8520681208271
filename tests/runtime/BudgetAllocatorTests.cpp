// The budgeted allocator: it refuses what would take it past its budget, takes back what is
// given back, and lives as long as the objects made in it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "RuntimeTestSupport.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFData.h"
#include "runtime/CFString.h"
#include "runtime/XABudgetAllocator.h"

namespace {

using AllocatorRef = CFRef<CFAllocatorRef>;

constexpr CFIndex kBudget = 4096;

AllocatorRef Budget(CFIndex budget = kBudget) {
    return AllocatorRef::adopt(XABudgetAllocatorCreate(kCFAllocatorDefault, budget));
}

TEST(BudgetAllocatorTest, RefusesPastTheBudgetAndTakesBackWhatIsFreed) {
    AllocatorRef budget = Budget();
    ASSERT_TRUE(budget);
    EXPECT_EQ(XABudgetAllocatorGetBytesInUse(budget.get()), 0);

    std::vector<void *> blocks;
    for (void *block; (block = CFAllocatorAllocate(budget.get(), 1000, 0)) != nullptr;) {
        std::memset(block, 0xab, 1000); // the whole block is usable
        blocks.push_back(block);
    }
    // Each block counts its size and a header, so four fit and a fifth does not.
    ASSERT_EQ(blocks.size(), 4u);
    const CFIndex inUse = XABudgetAllocatorGetBytesInUse(budget.get());
    EXPECT_GT(inUse, 4000);
    EXPECT_LE(inUse, kBudget);
    // A small block still fits in what is left.
    void *small = CFAllocatorAllocate(budget.get(), 8, 0);
    EXPECT_NE(small, nullptr);
    CFAllocatorDeallocate(budget.get(), small);
    EXPECT_EQ(XABudgetAllocatorGetBytesInUse(budget.get()), inUse);

    CFAllocatorDeallocate(budget.get(), blocks.back());
    blocks.pop_back();
    void *again = CFAllocatorAllocate(budget.get(), 1000, 0);
    EXPECT_NE(again, nullptr);
    blocks.push_back(again);
    for (void *block : blocks) {
        CFAllocatorDeallocate(budget.get(), block);
    }
    EXPECT_EQ(XABudgetAllocatorGetBytesInUse(budget.get()), 0);
}

TEST(BudgetAllocatorTest, RefusesWhatCouldNeverFit) {
    AllocatorRef budget = Budget();
    EXPECT_EQ(CFAllocatorAllocate(budget.get(), kBudget, 0), nullptr);
    EXPECT_EQ(CFAllocatorAllocate(budget.get(), LONG_MAX, 0), nullptr);
    EXPECT_EQ(CFAllocatorAllocate(budget.get(), 0, 0), nullptr);
    AllocatorRef none = Budget(0);
    ASSERT_TRUE(none);
    EXPECT_EQ(CFAllocatorAllocate(none.get(), 1, 0), nullptr);
    EXPECT_EQ(XABudgetAllocatorGetBytesInUse(budget.get()), 0);
    // Malloc's allocators have no budget to tell.
    EXPECT_EQ(XABudgetAllocatorGetBytesInUse(kCFAllocatorMalloc), 0);
}

// Objects made in the allocator count against it, and it stays alive while any of them does:
// the last one to go gives it up (the sanitizer build reports a use after free otherwise).
TEST(BudgetAllocatorTest, ObjectsCountAgainstItAndKeepItAlive) {
    AllocatorRef budget = Budget();
    CFAllocatorRef allocator = budget.get();
    auto text = CFRef<CFStringRef>::adopt(
        CFStringCreateWithCString(allocator, "a value", kCFStringEncodingUTF8));
    ASSERT_TRUE(text);
    EXPECT_EQ(CFGetAllocator(text.get()), allocator);
    EXPECT_EQ(CFGetRetainCount(allocator), 2);
    const CFIndex forText = XABudgetAllocatorGetBytesInUse(allocator);
    EXPECT_GT(forText, 0);

    // A data object adopting bytes from the allocator gives them back when it goes.
    void *bytes = CFAllocatorAllocate(allocator, 100, 0);
    ASSERT_NE(bytes, nullptr);
    auto data = CFRef<CFDataRef>::adopt(CFDataCreateWithBytesNoCopy(
        allocator, static_cast<const uint8_t *>(bytes), 100, allocator));
    ASSERT_TRUE(data);
    EXPECT_GT(XABudgetAllocatorGetBytesInUse(allocator), forText + 100);
    data.reset();
    EXPECT_EQ(XABudgetAllocatorGetBytesInUse(allocator), forText);

    // Past the budget a string is not made, as when memory is short.
    std::string large(kBudget, 'x');
    EXPECT_EQ(CFStringCreateWithCString(allocator, large.c_str(), kCFStringEncodingUTF8), nullptr);

    budget.reset();
    EXPECT_EQ(CFGetRetainCount(allocator), 1);
    EXPECT_EQ(TextOf(text.get()), "a value");
    text.reset(); // frees the string, then the allocator
}

} // namespace
