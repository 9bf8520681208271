// The out-of-line part of the holders: the malloc'd buffer's release.
#include "runtime/CFRef.h"

#include "runtime/CFAllocator.h"

// kCFAllocatorMalloc gives memory back with free(), which is what the buffer's maker used.
XAMallocBuffer::~XAMallocBuffer() {
    CFAllocatorDeallocate(kCFAllocatorMalloc, bytes_);
}
