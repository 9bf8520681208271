// The class table and instance creation.
#include "runtime/CFRuntime.h"

#include <cstring>

#include "runtime/CFAllocator.h"
#include "runtime/CFInternal.h"

namespace {

constexpr CFTypeID kClassTableSize = 64;

// Constant-initialized, so the built-in classes are registered before any code runs; slot 0 is
// kCFRuntimeNotATypeID and stays empty.
const CFRuntimeClass *gClassTable[kClassTableSize] = {
    nullptr, &CFAllocatorClass, &CFStringClass, &CFDataClass, &CFArrayClass,
};
CFTypeID gClassCount = kCFFirstFreeTypeIDValue;

} // namespace

CFTypeID CFRuntimeRegisterClass(const CFRuntimeClass *cls) {
    if (cls == nullptr || cls->version != 0 || gClassCount >= kClassTableSize) {
        return kCFRuntimeNotATypeID;
    }
    gClassTable[gClassCount] = cls;
    return gClassCount++;
}

const CFRuntimeClass *CFRuntimeGetClassWithTypeID(CFTypeID typeID) {
    if (typeID >= gClassCount) {
        return nullptr;
    }
    return gClassTable[typeID];
}

CFTypeRef CFRuntimeCreateInstance(CFAllocatorRef allocator, CFTypeID typeID, CFIndex extraBytes,
                                  unsigned char *category) {
    (void)category;
    // The analyzer takes the function named Fill for one returning +0; it returns the instance
    // with its one reference, which the caller owns.
    return XARuntimeCreateInstanceToFill( // NOLINT(clang-analyzer-osx.cocoa.RetainCount)
        allocator, typeID, extraBytes, 0);
}

CFTypeRef XARuntimeCreateInstanceToFill(CFAllocatorRef allocator, CFTypeID typeID,
                                        CFIndex extraBytes, CFIndex unclearedBytes) {
    const CFRuntimeClass *cls = CFRuntimeGetClassWithTypeID(typeID);
    constexpr CFIndex headerSize = sizeof(CFRuntimeBase);
    if (cls == nullptr || extraBytes < 0 || extraBytes > LONG_MAX - headerSize ||
        unclearedBytes < 0 || unclearedBytes > extraBytes) {
        return nullptr;
    }
    if (allocator == nullptr) {
        allocator = CFAllocatorGetDefault();
    }
    void *memory = CFAllocatorAllocate(allocator, headerSize + extraBytes, 0);
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, headerSize + extraBytes - unclearedBytes);
    CFRuntimeBase *base = static_cast<CFRuntimeBase *>(memory);
    base->typeID = static_cast<uint32_t>(typeID);
    base->retainCount = 1;
    // The instance holds its allocator until it is freed (a no-op for the static ones).
    base->allocator = static_cast<CFAllocatorRef>(CFRetain(allocator));
    if (cls->init != nullptr) {
        cls->init(memory);
    }
    // The analyzer takes this for a platform function returning +0; the instance starts with
    // the one reference set above, which the caller owns.
    return memory; // NOLINT(clang-analyzer-osx.cocoa.RetainCount)
}
