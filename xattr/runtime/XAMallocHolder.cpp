// The holder's release and the one way a held buffer becomes a data object.
#include "runtime/XAMallocHolder.h"

#include "runtime/CFAllocator.h"
#include "runtime/CFData.h"

// kCFAllocatorMalloc gives memory back with free(), which is what the buffer's maker used.
XAMallocHolder::~XAMallocHolder() {
    CFAllocatorDeallocate(kCFAllocatorMalloc, bytes_);
}

CFDataRef XADataCreateAdoptingBytes(CFAllocatorRef allocator, XAMallocHolder &bytes,
                                    CFIndex length) {
    // A failed creation frees the buffer too, so ownership passes in every case.
    return CFDataCreateWithBytesNoCopy(allocator, static_cast<uint8_t *>(bytes.leak()), length,
                                       kCFAllocatorMalloc);
}
