// Mutable arrays of object references.
#pragma once

#include "runtime/CFBase.h"

typedef const void *(*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void *value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void *value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void *value);
typedef Boolean (*CFArrayEqualCallBack)(const void *value1, const void *value2);

typedef struct {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
} CFArrayCallBacks;

// Retains each element on insertion and releases it on removal or when the array goes.
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFTypeID CFArrayGetTypeID(void);
// capacity 0 means no limit; otherwise appends beyond capacity are refused. callBacks NULL: the
// array holds plain pointers and owns nothing.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                       const CFArrayCallBacks *callBacks);
CFIndex CFArrayGetCount(CFArrayRef array);
// The element at idx (0 <= idx < count), lent without a new reference.
const void *CFArrayGetValueAtIndex(CFArrayRef array, CFIndex idx);
// Appends value at the end, retaining it. False when the memory cannot be had (or the capacity
// is reached): the array and value are then unchanged.
Boolean CFArrayAppendValue(CFMutableArrayRef array, const void *value);
// Empties the array, releasing every element.
void CFArrayRemoveAllValues(CFMutableArrayRef array);
