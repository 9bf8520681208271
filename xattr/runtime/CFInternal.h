// What the runtime's own files share and no other part of the program uses.
#pragma once

#include <climits>
#include <cstdint>

#include "runtime/CFRuntime.h"

// The built-in classes hold fixed type IDs: their records sit in the class table from load
// time on, so no code has to register them and static objects can name their type.
enum : CFTypeID {
    kCFAllocatorTypeIDValue = 1,
    kCFStringTypeIDValue = 2,
    kCFDataTypeIDValue = 3,
    kCFArrayTypeIDValue = 4,
    kCFFirstFreeTypeIDValue = 5,
};

extern const CFRuntimeClass CFAllocatorClass;
extern const CFRuntimeClass CFStringClass;
extern const CFRuntimeClass CFDataClass;
extern const CFRuntimeClass CFArrayClass;

// The retain count of objects with static storage (the allocators): never counted, never freed.
constexpr int32_t kCFStaticRetainCount = INT32_MAX;

// The header of an instance; cf must not be NULL.
inline CFRuntimeBase *CFRuntimeGetBase(CFTypeRef cf) {
    return static_cast<CFRuntimeBase *>(const_cast<void *>(cf));
}

// FNV-1a over length bytes: the hash of every class that compares by contents, so that equal
// contents hash alike.
inline CFHashCode CFHashBytes(const uint8_t *bytes, CFIndex length) {
    CFHashCode hash = 14695981039346656037UL;
    for (CFIndex i = 0; i < length; i++) {
        hash = (hash ^ bytes[i]) * 1099511628211UL;
    }
    return hash;
}

// An address as the unsigned number that descriptions print with "0x%016lx".
inline unsigned long CFAddressNumber(const void *pointer) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer));
}
