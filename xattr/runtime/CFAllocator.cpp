// The two allocators of the program, both malloc's, as static objects of the allocator class,
// and allocators created from call-backs.
#include "runtime/CFAllocator.h"

#include <cstddef>
#include <cstdlib>

#include "runtime/CFInternal.h"
#include "runtime/CFString.h"
#include "runtime/XAMemory.h"

// base comes first because a CFTypeRef is cast straight to this type; what follows it is the extra
// room that CFAllocatorCreate asks the runtime for.
struct CFAllocatorObject {
    CFRuntimeBase base;
    const char *name;
    CFAllocatorContext context; // all empty for malloc's allocators
};

namespace {

// The empty context is what selects malloc: with no call-backs set, allocation and deallocation
// below fall through to XAMemoryAllocate and free.
const CFAllocatorObject gSystemDefaultAllocator = {
    {kCFAllocatorTypeIDValue, kCFStaticRetainCount, &gSystemDefaultAllocator},
    "system default",
    {}};
const CFAllocatorObject gMallocAllocator = {
    {kCFAllocatorTypeIDValue, kCFStaticRetainCount, &gSystemDefaultAllocator}, "malloc", {}};

// NULL, which is also the value of kCFAllocatorDefault, stands for the system default, so callers
// can read the context without a check.
const CFAllocatorObject *ObjectOf(CFAllocatorRef allocator) {
    return allocator == nullptr ? &gSystemDefaultAllocator : allocator;
}

void CFAllocatorFinalize(CFTypeRef cf) {
    CFAllocatorObject *allocator = static_cast<CFAllocatorObject *>(const_cast<void *>(cf));
    if (allocator->context.release != nullptr) {
        allocator->context.release(allocator->context.info);
    }
    allocator->context = {};
}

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
    .finalize = CFAllocatorFinalize,
    .equal = nullptr,
    .hash = nullptr,
    .copyFormattingDesc = nullptr,
    .copyDebugDesc = CFAllocatorCopyDescription,
};

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = &gSystemDefaultAllocator;
const CFAllocatorRef kCFAllocatorMalloc = &gMallocAllocator;

CFAllocatorRef CFAllocatorCreate(CFAllocatorRef allocator, const CFAllocatorContext *context) {
    // Both call-backs are required together, because each is tested on its own later: with only
    // deallocate set, a block from XAMemoryAllocate would be handed to a call-back that never made
    // it.
    if (context == nullptr || context->version != 0 || context->allocate == nullptr ||
        context->deallocate == nullptr) {
        return nullptr;
    }
    const CFIndex extra = sizeof(CFAllocatorObject) - sizeof(CFRuntimeBase);
    CFTypeRef cf = CFRuntimeCreateInstance(allocator, kCFAllocatorTypeIDValue, extra, nullptr);
    CFAllocatorObject *created = static_cast<CFAllocatorObject *>(const_cast<void *>(cf));
    if (created == nullptr) {
        return nullptr;
    }
    created->name = "created";
    created->context = *context;
    return created;
}

void CFAllocatorGetContext(CFAllocatorRef allocator, CFAllocatorContext *context) {
    *context = ObjectOf(allocator)->context;
}

void *CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint) {
    // Turned away before the cast to size_t, where -1 would become the largest size. A call-back
    // thus sees only positive sizes, and NULL does not always mean that memory failed.
    if (size <= 0) {
        return nullptr;
    }
    const CFAllocatorContext &context = ObjectOf(allocator)->context;
    if (context.allocate != nullptr) {
        return context.allocate(size, hint, context.info);
    }
    return XAMemoryAllocate(static_cast<size_t>(size));
}

// The way a block is freed depends only on the allocator passed, so it must be the one that
// allocated the block. A NULL ptr never reaches the call-back.
void CFAllocatorDeallocate(CFAllocatorRef allocator, void *ptr) {
    if (ptr == nullptr) {
        return;
    }
    const CFAllocatorContext &context = ObjectOf(allocator)->context;
    if (context.deallocate != nullptr) {
        context.deallocate(ptr, context.info);
        return;
    }
    std::free(ptr);
}

// Gives the object itself, not NULL, so the result differs from kCFAllocatorDefault as a pointer
// though both select the same allocator.
CFAllocatorRef CFAllocatorGetDefault(void) {
    return kCFAllocatorSystemDefault;
}
