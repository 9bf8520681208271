// The two allocators of the program, both malloc's, as static objects of the allocator class.
#include "runtime/CFAllocator.h"

#include <cstdlib>

#include "runtime/CFInternal.h"
#include "runtime/CFString.h"

struct CFAllocatorObject {
    CFRuntimeBase base;
    const char *name;
};

namespace {

const CFAllocatorObject gSystemDefaultAllocator = {
    {kCFAllocatorTypeIDValue, kCFStaticRetainCount, &gSystemDefaultAllocator}, "system default"};
const CFAllocatorObject gMallocAllocator = {
    {kCFAllocatorTypeIDValue, kCFStaticRetainCount, &gSystemDefaultAllocator}, "malloc"};

// The house form of descriptions, with the allocator's name.
CFStringRef CFAllocatorCopyDescription(CFTypeRef cf) {
    const CFAllocatorObject *allocator = static_cast<const CFAllocatorObject *>(cf);
    return CFStringCreateWithFormat(kCFAllocatorSystemDefault, nullptr,
                                    "[CFAllocator: 0x%016lx, %s]", CFAddressNumber(cf),
                                    allocator->name);
}

} // namespace

const CFRuntimeClass CFAllocatorClass = {
    .version = 0,
    .className = "CFAllocator",
    .init = nullptr,
    .copy = nullptr,
    .finalize = nullptr,
    .equal = nullptr,
    .hash = nullptr,
    .copyFormattingDesc = nullptr,
    .copyDebugDesc = CFAllocatorCopyDescription,
};

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = &gSystemDefaultAllocator;
const CFAllocatorRef kCFAllocatorMalloc = &gMallocAllocator;

void *CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint) {
    (void)allocator;
    (void)hint;
    if (size <= 0) {
        return nullptr;
    }
    return std::malloc(static_cast<size_t>(size));
}

void CFAllocatorDeallocate(CFAllocatorRef allocator, void *ptr) {
    (void)allocator;
    std::free(ptr);
}

CFAllocatorRef CFAllocatorGetDefault(void) {
    return kCFAllocatorSystemDefault;
}
