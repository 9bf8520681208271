// The failing allocator of the test programs, set from the test itself (the copies of the
// programs are set through the environment instead; see XAFaultMalloc.cpp).
#pragma once

// Counting restarts now: the allocations numbered first to first + count - 1 (1 is the next one)
// fail. A count of 0 or less fails none.
void XAFaultFailAllocations(long first, long count);
// The allocations made since the last XAFaultFailAllocations, the failed ones included.
long XAFaultAllocationCount();
// xattr tries an allocation that failed once again (runtime/XAMemory.h): its nth allocation
// fails when that call and the retry right after it fail.
inline void XAFaultFailRetriedAllocation(long nth) {
    XAFaultFailAllocations(nth, 2);
}
