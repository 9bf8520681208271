// Immutable strings. A string holds well-formed UTF-8, or for a file or attribute name the bytes
// the system gave whatever they are, and knows its length in UTF-16 units and in bytes.
#pragma once

#include "runtime/CFBase.h"

// The two encodings the program reads and writes. 0 names none, so a forgotten argument is refused.
typedef uint32_t CFStringEncoding;
constexpr CFStringEncoding kCFStringEncodingASCII = 1;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 2;

CFTypeID CFStringGetTypeID(void);
// NUL-terminated bytes read in the encoding; NULL when they are not valid in it (for UTF-8:
// not well-formed, overlong, a surrogate or beyond U+10FFFF; for ASCII: a byte of 0x80 or
// above) or the memory cannot be had.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *cStr,
                                      CFStringEncoding encoding);
// The same for length bytes, which may hold NUL. isExternalRepresentation must be false.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const uint8_t *bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
// printf-style formatting (no object conversions); formatOptions is passed through unused.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                     const char *format, ...) __attribute__((format(printf, 3, 4)));
// The length in UTF-16 units.
CFIndex CFStringGetLength(CFStringRef str);
// Writes the string and a NUL into buffer; false when it does not fit in bufferSize bytes or
// the encoding cannot represent it.
Boolean CFStringGetCString(CFStringRef str, char *buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
// The UTF-8 bytes without a copy, NUL-terminated, valid while the string lives.
const char *CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding);

// Not of the platform's set: a string of the numBytes bytes at bytes that owner holds, made
// without copying them. It keeps a reference to owner; the bytes must not change while owner
// lives, and bytes[numBytes] must be NUL. NULL as for CFStringCreateWithBytes.
CFStringRef XAStringCreateWithBytesOfObject(CFAllocatorRef alloc, const uint8_t *bytes,
                                            CFIndex numBytes, CFStringEncoding encoding,
                                            CFTypeRef owner);
// Not of the platform's set: a string of a file or attribute name, which on this system is bytes
// and need not be UTF-8. It keeps the NUL-terminated bytes exactly, and its UTF-8 form
// (CFStringGetCString, CFStringGetCStringPtr, XACopyUTF8String) gives them back; a byte that is
// not part of well-formed UTF-8 counts one UTF-16 unit. NULL only when memory fails (or bytes is
// NULL).
CFStringRef XAStringCreateWithNameBytes(CFAllocatorRef alloc, const char *bytes);
// Not of the platform's set: the length of the string's UTF-8 form in bytes, without a NUL.
CFIndex XAStringGetUTF8Length(CFStringRef str);
