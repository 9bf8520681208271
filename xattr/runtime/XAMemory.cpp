#include "runtime/XAMemory.h"

#include <sys/mman.h>

#include <cstdint>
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

void *XAMemoryAllocateHugePages(size_t size, XAMemoryUse use, void **held) {
    if (size > SIZE_MAX - XAMemoryHugePage) {
        return nullptr;
    }
    *held = XAMemoryAllocate(size + XAMemoryHugePage, use);
    if (*held == nullptr) {
        return nullptr;
    }
    const auto address = reinterpret_cast<uintptr_t>(*held);
    const uintptr_t aligned = (address + XAMemoryHugePage - 1) & ~uintptr_t{XAMemoryHugePage - 1};
    void *memory = static_cast<char *>(*held) + (aligned - address);
    // A hint: where the system has no huge pages the memory is had all the same.
    (void)madvise(memory, size, MADV_HUGEPAGE);
    return memory;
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
