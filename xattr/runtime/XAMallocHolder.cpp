// The holder's release and the one way a held buffer becomes a data object.
#include "runtime/XAMallocHolder.h"

#include "runtime/CFData.h"

// kCFAllocatorMalloc gives memory back with free(), which is what malloc's callers expect.
XAMallocHolder::~XAMallocHolder() {
    CFAllocatorDeallocate(allocator_, bytes_);
}

CFDataRef XADataCreateAdoptingBytes(CFAllocatorRef allocator, XAMallocHolder &bytes,
                                    CFIndex length) {
    // A failed creation frees the buffer too, so ownership passes in every case.
    CFAllocatorRef deallocator = bytes.allocator();
    return CFDataCreateWithBytesNoCopy(allocator, static_cast<uint8_t *>(bytes.leak()), length,
                                       deallocator);
}
