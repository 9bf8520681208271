// Mutable arrays: a growing block of element pointers, with the call-backs copied in at creation.
#include "runtime/CFArray.h"

#include <cassert>
#include <cstring>

#include "runtime/CFAllocator.h"
#include "runtime/CFInternal.h"
#include "runtime/CFString.h"

struct CFArrayObject {
    CFRuntimeBase base;
    // The standard call-backs, none, or a copy of the caller's held right after the object: a
    // file entry's array is one of many, and most arrays take the standard ones.
    const CFArrayCallBacks *callBacks;
    CFIndex capacity;
    CFIndex count;
    CFIndex allocated;
    const void **values;
};

namespace {

constexpr CFIndex kFirstAllocation = 4;

const void *RetainElement(CFAllocatorRef allocator, const void *value) {
    (void)allocator;
    return CFRetain(value);
}

void ReleaseElement(CFAllocatorRef allocator, const void *value) {
    (void)allocator;
    CFRelease(value);
}

// Releases the elements of a block that the array no longer refers to, then the block.
void ReleaseValues(CFAllocatorRef allocator, const CFArrayCallBacks &callBacks, const void **values,
                   CFIndex count) {
    if (callBacks.release != nullptr) {
        for (CFIndex i = 0; i < count; i++) {
            callBacks.release(allocator, values[i]);
        }
    }
    CFAllocatorDeallocate(allocator, values);
}

// Makes room for one more element; false when the memory cannot be had.
Boolean Reserve(CFArrayObject *array) {
    if (array->count < array->allocated) {
        return true;
    }
    if (array->allocated > LONG_MAX / 2 / static_cast<CFIndex>(sizeof(void *))) {
        return false;
    }
    const CFIndex allocated = array->allocated == 0 ? kFirstAllocation : 2 * array->allocated;
    const void **values = static_cast<const void **>(CFAllocatorAllocate(
        CFGetAllocator(array), allocated * static_cast<CFIndex>(sizeof(void *)), 0));
    if (values == nullptr) {
        return false;
    }
    if (array->count > 0) {
        std::memcpy(values, array->values, static_cast<size_t>(array->count) * sizeof(void *));
    }
    CFAllocatorDeallocate(CFGetAllocator(array), array->values);
    array->values = values;
    array->allocated = allocated;
    return true;
}

void CFArrayFinalize(CFTypeRef cf) {
    CFArrayRemoveAllValues(static_cast<CFMutableArrayRef>(const_cast<void *>(cf)));
}

// Equal when of the same length with equal elements in the same order.
Boolean CFArrayEqual(CFTypeRef cf1, CFTypeRef cf2) {
    const CFArrayObject *a = static_cast<const CFArrayObject *>(cf1);
    const CFArrayObject *b = static_cast<const CFArrayObject *>(cf2);
    if (a->count != b->count) {
        return false;
    }
    for (CFIndex i = 0; i < a->count; i++) {
        const bool same = a->callBacks->equal != nullptr
                              ? a->callBacks->equal(a->values[i], b->values[i])
                              : a->values[i] == b->values[i];
        if (!same) {
            return false;
        }
    }
    return true;
}

CFHashCode CFArrayHash(CFTypeRef cf) {
    return static_cast<CFHashCode>(static_cast<const CFArrayObject *>(cf)->count);
}

// The house form of descriptions, with the number of elements.
CFStringRef CFArrayCopyDescription(CFTypeRef cf) {
    return CFStringCreateWithFormat(CFGetAllocator(cf), nullptr, "[CFArray: 0x%016lx, %ld values]",
                                    CFAddressNumber(cf),
                                    CFArrayGetCount(static_cast<CFArrayRef>(cf)));
}

} // namespace

const CFRuntimeClass CFArrayClass = {
    .version = 0,
    .className = "CFArray",
    .init = nullptr,
    .copy = nullptr,
    .finalize = CFArrayFinalize,
    .equal = CFArrayEqual,
    .hash = CFArrayHash,
    .copyFormattingDesc = nullptr,
    .copyDebugDesc = CFArrayCopyDescription,
};

const CFArrayCallBacks kCFTypeArrayCallBacks = {
    0, RetainElement, ReleaseElement, CFCopyDescription, CFEqual,
};

CFTypeID CFArrayGetTypeID(void) {
    return kCFArrayTypeIDValue;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                       const CFArrayCallBacks *callBacks) {
    if (capacity < 0) {
        return nullptr;
    }
    const bool copied = callBacks != nullptr && callBacks != &kCFTypeArrayCallBacks;
    const auto extra = static_cast<CFIndex>(sizeof(CFArrayObject) - sizeof(CFRuntimeBase) +
                                            (copied ? sizeof(CFArrayCallBacks) : 0));
    CFTypeRef cf = CFRuntimeCreateInstance(allocator, kCFArrayTypeIDValue, extra, nullptr);
    CFArrayObject *array = static_cast<CFArrayObject *>(const_cast<void *>(cf));
    if (array != nullptr) {
        static const CFArrayCallBacks kNoCallBacks = {};
        array->callBacks = callBacks == nullptr ? &kNoCallBacks : callBacks;
        if (copied) {
            auto *copy = reinterpret_cast<CFArrayCallBacks *>(array + 1);
            *copy = *callBacks;
            array->callBacks = copy;
        }
        array->capacity = capacity;
    }
    return array;
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    return array->count;
}

const void *CFArrayGetValueAtIndex(CFArrayRef array, CFIndex idx) {
    assert(idx >= 0 && idx < array->count);
    return idx >= 0 && idx < array->count ? array->values[idx] : nullptr;
}

Boolean CFArrayAppendValue(CFMutableArrayRef array, const void *value) {
    if ((array->capacity > 0 && array->count >= array->capacity) || !Reserve(array)) {
        return false;
    }
    if (array->callBacks->retain != nullptr) {
        value = array->callBacks->retain(CFGetAllocator(array), value);
    }
    array->values[array->count++] = value;
    return true;
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) {
    // The block is taken out first, so that an element's finalizer that reaches this array finds
    // it already empty.
    const void **values = array->values;
    const CFIndex count = array->count;
    array->values = nullptr;
    array->count = 0;
    array->allocated = 0;
    ReleaseValues(CFGetAllocator(array), *array->callBacks, values, count);
}
