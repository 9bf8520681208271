// Allocators. kCFAllocatorDefault (NULL) stands for the default allocator, which is malloc's;
// kCFAllocatorMalloc is malloc's allocator named explicitly, the one that frees buffers adopted
// from malloc or calloc. CFAllocatorCreate makes an allocator of one's own from call-backs.
#pragma once

#include "runtime/CFBase.h"

extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFAllocatorRef kCFAllocatorSystemDefault;
extern const CFAllocatorRef kCFAllocatorMalloc;

// The call-backs of a created allocator. info is passed to each; release (may be NULL) gets it
// once, when the allocator goes. allocate gives size bytes or NULL; deallocate takes back what
// allocate gave. version must be 0.
typedef struct {
    CFIndex version;
    void *info;
    void (*release)(const void *info);
    void *(*allocate)(CFIndex size, CFOptionFlags hint, void *info);
    void (*deallocate)(void *ptr, void *info);
} CFAllocatorContext;

// A new allocator, made in allocator, that allocates through context's call-backs; NULL when
// the context is unusable or memory fails (release is not called then). Every object made in it
// holds a reference to it, so it lives until the last of them is gone.
CFAllocatorRef CFAllocatorCreate(CFAllocatorRef allocator, const CFAllocatorContext *context);
// Copies the allocator's call-backs into *context (all empty for the built-in allocators).
void CFAllocatorGetContext(CFAllocatorRef allocator, CFAllocatorContext *context);
// size bytes from the allocator, or NULL when they cannot be had (or size is not above 0).
void *CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint);
// Gives back memory from CFAllocatorAllocate of the same allocator. NULL is ignored.
void CFAllocatorDeallocate(CFAllocatorRef allocator, void *ptr);
// The allocator that kCFAllocatorDefault stands for now.
CFAllocatorRef CFAllocatorGetDefault(void);
