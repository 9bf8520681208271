// Core object model: the basic types and the operations every object supports.
//
// Every object is reference counted. A function whose name holds Create or Copy returns one
// reference that the caller owns and must give up with CFRelease; a Get function lends an
// object without a reference. Holders test for NULL before releasing.
#pragma once

#include <cstddef>
#include <cstdint>

typedef unsigned char Boolean;
typedef long CFIndex;
typedef unsigned long CFHashCode;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef const void *CFTypeRef;

typedef const struct CFAllocatorObject *CFAllocatorRef;
typedef const struct CFStringObject *CFStringRef;
typedef const struct CFDataObject *CFDataRef;
typedef const struct CFArrayObject *CFArrayRef;
typedef struct CFArrayObject *CFMutableArrayRef;
// Format options are never built by this program; the type exists so call-backs keep their shape.
typedef const struct CFDictionaryObject *CFDictionaryRef;

// Adds one reference and returns the same object. cf must not be NULL.
CFTypeRef CFRetain(CFTypeRef cf);
// Drops one reference; the last one runs the class's finalize call-back and frees the object.
// cf must not be NULL.
void CFRelease(CFTypeRef cf);
// The number of references held now (for tests and assertions).
CFIndex CFGetRetainCount(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
// The allocator the object was made in (kCFAllocatorDefault's allocator for the first objects).
CFAllocatorRef CFGetAllocator(CFTypeRef cf);
// Equality and hashing through the class's call-backs; equal objects hash alike.
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
CFHashCode CFHash(CFTypeRef cf);
// A new text describing the object (the class's debug description), or NULL.
CFStringRef CFCopyDescription(CFTypeRef cf);
