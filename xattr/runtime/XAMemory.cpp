#include "runtime/XAMemory.h"

#include <cstdlib>

namespace {

// The account: the program runs on one thread, so plain variables hold it.
void (*gXARelieve)(void *info) = nullptr;
void *gXAReliefInfo = nullptr;
bool gXARefusingExpendable = false;

// After a needed allocation failed: gives the expendable memory back, once in an account.
// Outside an account there is none to give back.
void XAMemoryRelieve() {
    if (gXARelieve == nullptr || gXARefusingExpendable) {
        return;
    }
    gXARefusingExpendable = true;
    gXARelieve(gXAReliefInfo);
}

// attempt() once, and when it failed once again, after the relief (memory that another part of
// the process gave back in between may be had too).
template <typename Attempt> void *XAMemoryNeeded(Attempt attempt) {
    void *memory = attempt();
    if (memory == nullptr) {
        XAMemoryRelieve();
        memory = attempt();
    }
    return memory;
}

} // namespace

void *XAMemoryAllocate(size_t size, XAMemoryUse use) {
    if (use == XAMemoryUse::Expendable) {
        return gXARefusingExpendable ? nullptr : std::malloc(size);
    }
    return XAMemoryNeeded([&] { return std::malloc(size); });
}

void *XAMemoryAllocateCleared(size_t count, size_t size) {
    return XAMemoryNeeded([&] { return std::calloc(count, size); });
}

void *XAMemoryReallocate(void *memory, size_t size) {
    return XAMemoryNeeded([&] { return std::realloc(memory, size); });
}

void XAMemorySetRelief(void (*relieve)(void *info), void *info) {
    gXARelieve = relieve;
    gXAReliefInfo = info;
    gXARefusingExpendable = false;
}

void XAMemoryClearRelief(void *info) {
    if (gXAReliefInfo == info) {
        gXARelieve = nullptr;
        gXAReliefInfo = nullptr;
        gXARefusingExpendable = false;
    }
}

bool XAMemoryRefusesExpendable() {
    return gXARefusingExpendable;
}
