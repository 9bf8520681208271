// Immutable strings: the UTF-8 bytes and a NUL stored right after the header, in one allocation,
// or left in the storage of another object that the string holds.
#include "runtime/CFString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/CFAllocator.h"
#include "runtime/CFInternal.h"
#include "runtime/XAASCII.h"
#include "runtime/XAUTF8.h"

struct CFStringObject {
    CFRuntimeBase base;
    const char *bytes; // right after the object, or in owner's storage
    CFTypeRef owner;   // the object that holds bytes, or NULL
    CFIndex byteLength;
    CFIndex utf16Length;
    Boolean isASCII;
};

namespace {

const char *BytesOf(const CFStringObject *string) {
    return string->bytes;
}

char *InlineBytesOf(CFStringObject *string) {
    return reinterpret_cast<char *>(string + 1);
}

// Whether bytes that are not valid in the encoding are refused or kept as they are.
enum class Invalid { Refused, Kept };

// The length in UTF-16 units of bytes taken in encoding, or -1 when they are not valid in it and
// invalid bytes are refused; a kept one counts one unit, as the replacement character that a
// reader would show for it. Runs of ASCII count one unit a byte and are passed over a word at a
// time.
CFIndex MeasureUTF16(const uint8_t *bytes, CFIndex count, CFStringEncoding encoding,
                     Boolean *isASCII, Invalid invalid = Invalid::Refused) {
    CFIndex units = 0;
    *isASCII = true;
    for (CFIndex at = 0; at < count;) {
        const CFIndex run = XAASCIIPrefixLength(bytes + at, count - at);
        units += run;
        at += run;
        if (at == count) {
            break;
        }
        const CFIndex length = XAUTF8SequenceLength(bytes + at, count - at);
        *isASCII = false;
        if (length == 0 || encoding == kCFStringEncodingASCII) {
            if (invalid == Invalid::Refused) {
                return -1;
            }
            units += 1;
            at += 1;
            continue;
        }
        units += length == 4 ? 2 : 1;
        at += length;
    }
    return units;
}

// A string with room for byteLength bytes and the NUL, all zero, its lengths still unset.
CFStringObject *CreateUninitialized(CFAllocatorRef alloc, CFIndex byteLength) {
    if (byteLength < 0 || byteLength > LONG_MAX - static_cast<CFIndex>(sizeof(CFStringObject))) {
        return nullptr;
    }
    const CFIndex extra = static_cast<CFIndex>(sizeof(CFStringObject) - sizeof(CFRuntimeBase));
    CFTypeRef cf =
        CFRuntimeCreateInstance(alloc, kCFStringTypeIDValue, extra + byteLength + 1, nullptr);
    CFStringObject *string = static_cast<CFStringObject *>(const_cast<void *>(cf));
    if (string != nullptr) {
        string->bytes = InlineBytesOf(string);
        string->byteLength = byteLength;
    }
    return string;
}

// Measures the bytes already stored; the string, or NULL (the string released) if invalid.
CFStringRef FinishOrRelease(CFStringObject *string, CFStringEncoding encoding,
                            Invalid invalid = Invalid::Refused) {
    const CFIndex units = MeasureUTF16(reinterpret_cast<const uint8_t *>(BytesOf(string)),
                                       string->byteLength, encoding, &string->isASCII, invalid);
    if (units < 0) {
        CFRelease(string);
        return nullptr;
    }
    string->utf16Length = units;
    return string;
}

Boolean CFStringEqual(CFTypeRef cf1, CFTypeRef cf2) {
    const CFStringObject *a = static_cast<const CFStringObject *>(cf1);
    const CFStringObject *b = static_cast<const CFStringObject *>(cf2);
    return a->byteLength == b->byteLength &&
           std::memcmp(BytesOf(a), BytesOf(b), static_cast<size_t>(a->byteLength)) == 0;
}

CFHashCode CFStringHash(CFTypeRef cf) {
    const CFStringObject *string = static_cast<const CFStringObject *>(cf);
    return CFHashBytes(reinterpret_cast<const uint8_t *>(BytesOf(string)), string->byteLength);
}

void CFStringFinalize(CFTypeRef cf) {
    CFStringObject *string = static_cast<CFStringObject *>(const_cast<void *>(cf));
    if (string->owner != nullptr) {
        CFRelease(string->owner);
        string->owner = nullptr;
    }
    string->bytes = nullptr;
}

// A string describes itself by its own text, which it is; immutable, so a retain is the copy.
CFStringRef CFStringCopyDescription(CFTypeRef cf) {
    return static_cast<CFStringRef>(CFRetain(cf));
}

} // namespace

const CFRuntimeClass CFStringClass = {
    .version = 0,
    .className = "CFString",
    .init = nullptr,
    .copy = nullptr,
    .finalize = CFStringFinalize,
    .equal = CFStringEqual,
    .hash = CFStringHash,
    .copyFormattingDesc = nullptr,
    .copyDebugDesc = CFStringCopyDescription,
};

CFTypeID CFStringGetTypeID(void) {
    return kCFStringTypeIDValue;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *cStr,
                                      CFStringEncoding encoding) {
    if (cStr == nullptr) {
        return nullptr;
    }
    return CFStringCreateWithBytes(alloc, reinterpret_cast<const uint8_t *>(cStr),
                                   static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const uint8_t *bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
    const bool knownEncoding =
        encoding == kCFStringEncodingUTF8 || encoding == kCFStringEncodingASCII;
    if (!knownEncoding || isExternalRepresentation || numBytes < 0 ||
        (bytes == nullptr && numBytes > 0)) {
        return nullptr;
    }
    CFStringObject *string = CreateUninitialized(alloc, numBytes);
    if (string == nullptr) {
        return nullptr;
    }
    if (numBytes > 0) {
        std::memcpy(InlineBytesOf(string), bytes, static_cast<size_t>(numBytes));
    }
    return FinishOrRelease(string, encoding);
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                     const char *format, ...) {
    (void)formatOptions;
    if (format == nullptr) {
        return nullptr;
    }
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    CFStringObject *string = length < 0 ? nullptr : CreateUninitialized(alloc, length);
    if (string != nullptr) {
        std::vsnprintf(InlineBytesOf(string), static_cast<size_t>(length) + 1, format, again);
    }
    va_end(again);
    return string == nullptr ? nullptr : FinishOrRelease(string, kCFStringEncodingUTF8);
}

CFIndex CFStringGetLength(CFStringRef str) {
    return str->utf16Length;
}

Boolean CFStringGetCString(CFStringRef str, char *buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
    const bool representable =
        encoding == kCFStringEncodingUTF8 || (encoding == kCFStringEncodingASCII && str->isASCII);
    if (!representable || buffer == nullptr || bufferSize <= str->byteLength) {
        return false;
    }
    std::memcpy(buffer, BytesOf(str), static_cast<size_t>(str->byteLength) + 1);
    return true;
}

const char *CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding) {
    const bool representable =
        encoding == kCFStringEncodingUTF8 || (encoding == kCFStringEncodingASCII && str->isASCII);
    return representable ? BytesOf(str) : nullptr;
}

CFStringRef XAStringCreateWithBytesOfObject(CFAllocatorRef alloc, const uint8_t *bytes,
                                            CFIndex numBytes, CFStringEncoding encoding,
                                            CFTypeRef owner) {
    const bool knownEncoding =
        encoding == kCFStringEncodingUTF8 || encoding == kCFStringEncodingASCII;
    if (!knownEncoding || owner == nullptr || numBytes < 0 || bytes == nullptr) {
        return nullptr;
    }
    CFStringObject *string = CreateUninitialized(alloc, 0);
    if (string == nullptr) {
        return nullptr;
    }
    string->bytes = reinterpret_cast<const char *>(bytes);
    string->owner = CFRetain(owner);
    string->byteLength = numBytes;
    return FinishOrRelease(string, encoding);
}

CFStringRef XAStringCreateWithNameBytes(CFAllocatorRef alloc, const char *bytes) {
    if (bytes == nullptr) {
        return nullptr;
    }
    const CFIndex length = static_cast<CFIndex>(std::strlen(bytes));
    CFStringObject *string = CreateUninitialized(alloc, length);
    if (string == nullptr) {
        return nullptr;
    }
    std::memcpy(InlineBytesOf(string), bytes, static_cast<size_t>(length));
    return FinishOrRelease(string, kCFStringEncodingUTF8, Invalid::Kept);
}

CFIndex XAStringGetUTF8Length(CFStringRef str) {
    return str->byteLength;
}
