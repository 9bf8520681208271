// The budgeted allocator: it refuses what would take it past its budget, takes back what is
// given back, and lives as long as the objects made in it.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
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

// Blocks of many sizes, small ones carved from shared memory and large ones on their own, are
// aligned for a pointer and never overlap: each keeps the bytes written to it.
TEST(BudgetAllocatorTest, BlocksOfEverySizeAreAlignedAndApart) {
    AllocatorRef budget = Budget(CFIndex{4} * 1024 * 1024);
    const CFIndex sizes[] = {1, 15, 16, 17, 100, 1000, 4097, 16000, 16368, 16384, 70000};
    std::vector<std::pair<unsigned char *, CFIndex>> blocks;
    for (int round = 0; round < 20; ++round) {
        for (CFIndex size : sizes) {
            auto *block = static_cast<unsigned char *>(CFAllocatorAllocate(budget.get(), size, 0));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void *), 0u);
            std::memset(block, static_cast<int>(blocks.size() % 251), static_cast<size_t>(size));
            blocks.emplace_back(block, size);
        }
    }
    for (size_t index = 0; index < blocks.size(); ++index) {
        const auto [block, size] = blocks[index];
        const auto expected = static_cast<unsigned char>(index % 251);
        EXPECT_EQ(block[0], expected);
        EXPECT_EQ(block[size - 1], expected);
    }
    // Given back in any order, everything returns to the budget.
    for (size_t index = 0; index < blocks.size(); index += 2) {
        CFAllocatorDeallocate(budget.get(), blocks[index].first);
    }
    for (size_t index = 1; index < blocks.size(); index += 2) {
        CFAllocatorDeallocate(budget.get(), blocks[index].first);
    }
    EXPECT_EQ(XABudgetAllocatorGetBytesInUse(budget.get()), 0);
}

// Past the first megabytes the chunks are huge pages: blocks carved from them are as usable, and
// every one goes back, up to a budget that holds many of those chunks.
TEST(BudgetAllocatorTest, BlocksPastTheFirstMegabytesComeFromHugeChunks) {
    constexpr CFIndex kLarge = CFIndex{20} * 1024 * 1024;
    AllocatorRef budget = Budget(kLarge);
    std::vector<unsigned char *> blocks;
    for (void *block; (block = CFAllocatorAllocate(budget.get(), 4000, 0)) != nullptr;) {
        std::memset(block, static_cast<int>(blocks.size() % 251), 4000);
        blocks.push_back(static_cast<unsigned char *>(block));
    }
    // Refused only near the budget: the headers take a word a block.
    EXPECT_GT(static_cast<CFIndex>(blocks.size()) * 4000, kLarge / 100 * 99);
    for (size_t index = 0; index < blocks.size(); ++index) {
        EXPECT_EQ(blocks[index][3999], static_cast<unsigned char>(index % 251)) << index;
    }
    for (unsigned char *block : blocks) {
        CFAllocatorDeallocate(budget.get(), block);
    }
    EXPECT_EQ(XABudgetAllocatorGetBytesInUse(budget.get()), 0);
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
