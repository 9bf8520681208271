// The one place of the program's memory: a needed allocation that fails is tried once again
// after the relief, which comes once in an account; expendable memory never calls for it and is
// refused after it; outside an account nothing is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>

#include "XAFaultMalloc.h"
#include "runtime/XAMemory.h"

namespace {

struct NeededRow {
    const char *name;
    std::function<void *()> allocate;
};

void PrintTo(const NeededRow &row, std::ostream *os) {
    *os << row.name;
}

const NeededRow kNeededRows[] = {
    {"Allocate", [] { return XAMemoryAllocate(32); }},
    {"AllocateCleared", [] { return XAMemoryAllocateCleared(4, 8); }},
    {"Reallocate", [] { return XAMemoryReallocate(nullptr, 32); }},
};

// An account whose relief counts its calls.
class Memory : public ::testing::Test {
  protected:
    void SetUp() override { XAMemorySetRelief(CountRelief, this); }
    void TearDown() override {
        XAFaultFailAllocations(0, 0);
        XAMemoryClearRelief(this);
    }
    static void CountRelief(void *info) { ++static_cast<Memory *>(info)->reliefs_; }

    int reliefs_ = 0;
};

class NeededMemory : public Memory, public ::testing::WithParamInterface<NeededRow> {};

// One failed call: the relief, then the retry has it. Two: the allocation fails.
TEST_P(NeededMemory, IsTriedOnceMoreAfterTheRelief) {
    XAFaultFailAllocations(1, 1);
    void *memory = GetParam().allocate();
    EXPECT_NE(memory, nullptr);
    EXPECT_EQ(XAFaultAllocationCount(), 2);
    EXPECT_EQ(reliefs_, 1);
    EXPECT_TRUE(XAMemoryRefusesExpendable());
    std::free(memory);

    XAMemorySetRelief(CountRelief, this);
    XAFaultFailAllocations(1, 2);
    EXPECT_EQ(GetParam().allocate(), nullptr);
    EXPECT_EQ(XAFaultAllocationCount(), 2);
    EXPECT_EQ(reliefs_, 2);
}

INSTANTIATE_TEST_SUITE_P(Runtime, NeededMemory, ::testing::ValuesIn(kNeededRows),
                         [](const auto &info) { return std::string(info.param.name); });

// The relief comes once: later failures in the same account are only tried again, expendable
// memory is refused without asking malloc, and a new account has it again.
TEST_F(Memory, ReliefComesOnceInAnAccount) {
    XAFaultFailAllocations(1, 2);
    EXPECT_EQ(XAMemoryAllocate(16), nullptr);
    XAFaultFailAllocations(1, 1);
    void *retried = XAMemoryAllocate(16);
    EXPECT_NE(retried, nullptr);
    std::free(retried);
    EXPECT_EQ(reliefs_, 1);

    XAFaultFailAllocations(0, 0);
    EXPECT_EQ(XAMemoryAllocate(16, XAMemoryUse::Expendable), nullptr);
    EXPECT_EQ(XAFaultAllocationCount(), 0);

    XAMemorySetRelief(CountRelief, this);
    EXPECT_FALSE(XAMemoryRefusesExpendable());
    void *expendable = XAMemoryAllocate(16, XAMemoryUse::Expendable);
    EXPECT_NE(expendable, nullptr);
    std::free(expendable);
}

// Expendable memory that cannot be had fails at once and calls for nothing.
TEST_F(Memory, ExpendableMemoryNeverCallsForRelief) {
    XAFaultFailAllocations(1, 1);
    EXPECT_EQ(XAMemoryAllocate(16, XAMemoryUse::Expendable), nullptr);
    EXPECT_EQ(XAFaultAllocationCount(), 1);
    EXPECT_EQ(reliefs_, 0);
    EXPECT_FALSE(XAMemoryRefusesExpendable());
}

// Outside an account (the relief cleared) a failed allocation is still tried again, and the
// account that ended leaves nothing refused.
TEST_F(Memory, OutsideAnAccountNothingIsRefused) {
    XAFaultFailAllocations(1, 2);
    EXPECT_EQ(XAMemoryAllocate(16), nullptr);
    ASSERT_TRUE(XAMemoryRefusesExpendable());
    XAMemoryClearRelief(this);
    EXPECT_FALSE(XAMemoryRefusesExpendable());
    XAFaultFailAllocations(1, 1);
    void *retried = XAMemoryAllocate(16);
    EXPECT_NE(retried, nullptr);
    std::free(retried);
    EXPECT_EQ(reliefs_, 1);
    EXPECT_FALSE(XAMemoryRefusesExpendable());
}

} // namespace
