// The holder's release and the one way a held buffer becomes a data object.
#include "runtime/XAMallocHolder.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/CFData.h"

// kCFAllocatorMalloc gives memory back with free(), which is what malloc's callers expect.
XAMallocHolder::~XAMallocHolder() {
    CFAllocatorDeallocate(allocator_, bytes_);
}

void *XAAllocateZeroed(CFAllocatorRef allocator, size_t size) {
    if (size == 0 || size > LONG_MAX) {
        return nullptr;
    }
    // malloc's allocators take calloc, which need not clear memory that is fresh from the system.
    CFAllocatorContext context;
    CFAllocatorGetContext(allocator, &context);
    if (context.allocate == nullptr) {
        return std::calloc(size, 1);
    }
    void *bytes = CFAllocatorAllocate(allocator, static_cast<CFIndex>(size), 0);
    if (bytes != nullptr) {
        std::memset(bytes, 0, size);
    }
    return bytes;
}

CFDataRef XADataCreateAdoptingBytes(CFAllocatorRef allocator, XAMallocHolder &bytes,
                                    CFIndex length) {
    // A failed creation frees the buffer too, so ownership passes in every case.
    CFAllocatorRef deallocator = bytes.allocator();
    return CFDataCreateWithBytesNoCopy(allocator, static_cast<uint8_t *>(bytes.leak()), length,
                                       deallocator);
}
