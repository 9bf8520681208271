// Class registration and instance creation.
//
// The class record's contract:
// - version is 0; className is the class's name, constant for the whole run (the runtime keeps
//   a pointer to the record, so records are static constant data).
// - init and copy are unused by this program and may be NULL.
// - finalize gets the instance once, when its last reference goes, before its memory is freed;
//   it releases every object the instance holds and clears each field.
// - equal gets two instances of the class and says whether they are the same object for the
//   class; hash must give equal objects the same code.
// - copyFormattingDesc gets the instance and the format options (possibly NULL) and returns a
//   new string the caller owns; copyDebugDesc is the same with no options.
// A NULL call-back stands for the runtime's default: no finalization, identity equality,
// the address as hash, a generic description.
#pragma once

#include "runtime/CFBase.h"

typedef struct {
    CFIndex version;
    const char *className;
    void (*init)(CFTypeRef cf);
    CFTypeRef (*copy)(CFAllocatorRef allocator, CFTypeRef cf);
    void (*finalize)(CFTypeRef cf);
    Boolean (*equal)(CFTypeRef cf1, CFTypeRef cf2);
    CFHashCode (*hash)(CFTypeRef cf);
    CFStringRef (*copyFormattingDesc)(CFTypeRef cf, CFDictionaryRef formatOptions);
    CFStringRef (*copyDebugDesc)(CFTypeRef cf);
} CFRuntimeClass;

// The header that begins every instance; a class's payload fields follow it. Its fields belong
// to the runtime. The type ID and the count take half a word each (the class table holds 64
// classes, and no object is held two thousand million times), so that the header of the many
// small objects of a run (a file entry's, a record's) is two words.
typedef struct {
    uint32_t typeID;
    int32_t retainCount;
    CFAllocatorRef allocator;
} CFRuntimeBase;

constexpr CFTypeID kCFRuntimeNotATypeID = 0;

// Registers a class and returns its new type ID, or kCFRuntimeNotATypeID when cls is NULL, its
// version is not 0, or the class table is full.
CFTypeID CFRuntimeRegisterClass(const CFRuntimeClass *cls);
// The record registered under typeID, or NULL.
const CFRuntimeClass *CFRuntimeGetClassWithTypeID(CFTypeID typeID);
// A new instance with one reference: the header filled, then extraBytes of zeroed payload. NULL
// when the type is not registered or the memory cannot be had. category must be NULL. The
// instance holds a reference to its allocator until it is freed.
CFTypeRef CFRuntimeCreateInstance(CFAllocatorRef allocator, CFTypeID typeID, CFIndex extraBytes,
                                  unsigned char *category);
// Not of the platform's set: the same, but the last unclearedBytes of the payload are left as
// the allocator gave them, for a caller that fills them at once (the bytes that an instance
// holds after its fields), so that they are not written twice.
CFTypeRef XARuntimeCreateInstanceToFill(CFAllocatorRef allocator, CFTypeID typeID,
                                        CFIndex extraBytes, CFIndex unclearedBytes);
