// Allocators. kCFAllocatorDefault (NULL) stands for the default allocator, which is malloc's;
// kCFAllocatorMalloc is malloc's allocator named explicitly, the one that frees buffers adopted
// from malloc or calloc.
#pragma once

#include "runtime/CFBase.h"

extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFAllocatorRef kCFAllocatorSystemDefault;
extern const CFAllocatorRef kCFAllocatorMalloc;

// size bytes from the allocator, or NULL when they cannot be had (or size is not above 0).
void *CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint);
// Gives back memory from CFAllocatorAllocate of the same allocator. NULL is ignored.
void CFAllocatorDeallocate(CFAllocatorRef allocator, void *ptr);
// The allocator that kCFAllocatorDefault stands for now.
CFAllocatorRef CFAllocatorGetDefault(void);
