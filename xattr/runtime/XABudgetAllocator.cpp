// Each block carries its size in a header in front of it, so that giving it back returns exactly
// what it took.
#include "runtime/XABudgetAllocator.h"

#include <cstddef>
#include <cstdlib>

namespace {

struct XABudget {
    CFIndex budget;
    CFIndex inUse;
};

// The header keeps the block behind it aligned as malloc's blocks are.
struct alignas(alignof(std::max_align_t)) XABudgetHeader {
    CFIndex size;
};

constexpr CFIndex kHeaderSize = sizeof(XABudgetHeader);

void *XABudgetAllocate(CFIndex size, CFOptionFlags hint, void *info) {
    (void)hint;
    XABudget *budget = static_cast<XABudget *>(info);
    const CFIndex room = budget->budget - budget->inUse;
    if (size > room - kHeaderSize) {
        return nullptr;
    }
    const CFIndex taken = size + kHeaderSize;
    XABudgetHeader *header = static_cast<XABudgetHeader *>(std::malloc(static_cast<size_t>(taken)));
    if (header == nullptr) {
        return nullptr;
    }
    header->size = taken;
    budget->inUse += taken;
    return header + 1;
}

void XABudgetDeallocate(void *ptr, void *info) {
    XABudget *budget = static_cast<XABudget *>(info);
    XABudgetHeader *header = static_cast<XABudgetHeader *>(ptr) - 1;
    budget->inUse -= header->size;
    std::free(header);
}

void XABudgetRelease(const void *info) {
    std::free(const_cast<void *>(info));
}

} // namespace

CFAllocatorRef XABudgetAllocatorCreate(CFAllocatorRef allocator, CFIndex budget) {
    XABudget *info = static_cast<XABudget *>(std::malloc(sizeof(XABudget)));
    if (info == nullptr) {
        return nullptr;
    }
    *info = {budget < 0 ? 0 : budget, 0};
    CFAllocatorContext context = {};
    context.info = info;
    context.release = XABudgetRelease;
    context.allocate = XABudgetAllocate;
    context.deallocate = XABudgetDeallocate;
    CFAllocatorRef created = CFAllocatorCreate(allocator, &context);
    if (created == nullptr) {
        std::free(info);
    }
    return created;
}

CFIndex XABudgetAllocatorGetBytesInUse(CFAllocatorRef budgetAllocator) {
    CFAllocatorContext context;
    CFAllocatorGetContext(budgetAllocator, &context);
    if (context.allocate != XABudgetAllocate) {
        return 0;
    }
    return static_cast<const XABudget *>(context.info)->inUse;
}
