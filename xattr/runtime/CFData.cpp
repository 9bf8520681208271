// Immutable byte buffers: copied bytes live right after the header, adopted ones stay where
// they are and go back to their deallocator with the object.
#include "runtime/CFData.h"

#include <cstring>

#include "runtime/CFAllocator.h"
#include "runtime/CFInternal.h"
#include "runtime/CFString.h"
#include "runtime/XAHexDigits.h"

struct CFDataObject {
    CFRuntimeBase base;
    const uint8_t *bytes;
    CFIndex length;
    Boolean adopted;
    CFAllocatorRef bytesDeallocator;
};

namespace {

constexpr CFIndex kPayloadSize = sizeof(CFDataObject) - sizeof(CFRuntimeBase);

CFDataObject *CreateInstance(CFAllocatorRef allocator, CFIndex inlineBytes) {
    CFTypeRef cf =
        CFRuntimeCreateInstance(allocator, kCFDataTypeIDValue, kPayloadSize + inlineBytes, nullptr);
    return static_cast<CFDataObject *>(const_cast<void *>(cf));
}

void CFDataFinalize(CFTypeRef cf) {
    CFDataObject *data = static_cast<CFDataObject *>(const_cast<void *>(cf));
    if (data->adopted) {
        CFAllocatorDeallocate(data->bytesDeallocator, const_cast<uint8_t *>(data->bytes));
        if (data->bytesDeallocator != nullptr) {
            CFRelease(data->bytesDeallocator);
            data->bytesDeallocator = nullptr;
        }
    }
    data->bytes = nullptr;
    data->length = 0;
}

Boolean CFDataEqual(CFTypeRef cf1, CFTypeRef cf2) {
    const CFDataObject *a = static_cast<const CFDataObject *>(cf1);
    const CFDataObject *b = static_cast<const CFDataObject *>(cf2);
    return a->length == b->length &&
           (a->length == 0 || std::memcmp(a->bytes, b->bytes, static_cast<size_t>(a->length)) == 0);
}

CFHashCode CFDataHash(CFTypeRef cf) {
    const CFDataObject *data = static_cast<const CFDataObject *>(cf);
    return CFHashBytes(data->bytes, data->length);
}

// One line in the house form of descriptions: the address, the length, and the bytes in
// hexadecimal (the first 24 and "..." when there are more, so that a large value keeps the
// line short).
CFStringRef CFDataCopyDescription(CFTypeRef cf) {
    const CFDataObject *data = static_cast<const CFDataObject *>(cf);
    constexpr CFIndex kShownBytes = 24;
    // Written by hand: a description is made for every binary value a snapshot keeps.
    char hex[2 * kShownBytes + 4];
    const CFIndex shown = data->length < kShownBytes ? data->length : kShownBytes;
    char *at = hex;
    for (CFIndex i = 0; i < shown; i++) {
        *at++ = XAHexHigh(data->bytes[i]);
        *at++ = XAHexLow(data->bytes[i]);
    }
    if (data->length > shown) {
        // hex has room for the shown bytes, "..." and the NUL.
        std::memcpy(at, "...", 3);
        at += 3;
    }
    *at = '\0';
    return CFStringCreateWithFormat(CFGetAllocator(cf), nullptr,
                                    "[CFData: 0x%016lx, %ld bytes: %s]", CFAddressNumber(cf),
                                    data->length, hex);
}

} // namespace

const CFRuntimeClass CFDataClass = {
    .version = 0,
    .className = "CFData",
    .init = nullptr,
    .copy = nullptr,
    .finalize = CFDataFinalize,
    .equal = CFDataEqual,
    .hash = CFDataHash,
    .copyFormattingDesc = nullptr,
    .copyDebugDesc = CFDataCopyDescription,
};

CFTypeID CFDataGetTypeID(void) {
    return kCFDataTypeIDValue;
}

CFDataRef CFDataCreate(CFAllocatorRef allocator, const uint8_t *bytes, CFIndex length) {
    if (length < 0 || (bytes == nullptr && length > 0) || length > LONG_MAX - kPayloadSize) {
        return nullptr;
    }
    CFDataObject *data = CreateInstance(allocator, length);
    if (data == nullptr) {
        return nullptr;
    }
    uint8_t *storage = reinterpret_cast<uint8_t *>(data + 1);
    if (length > 0) {
        std::memcpy(storage, bytes, static_cast<size_t>(length));
    }
    data->bytes = storage;
    data->length = length;
    return data;
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef allocator, const uint8_t *bytes,
                                      CFIndex length, CFAllocatorRef bytesDeallocator) {
    CFDataObject *data = nullptr;
    if (length >= 0 && (bytes != nullptr || length == 0)) {
        data = CreateInstance(allocator, 0);
    }
    if (data == nullptr) {
        CFAllocatorDeallocate(bytesDeallocator, const_cast<uint8_t *>(bytes));
        return nullptr;
    }
    data->bytes = bytes;
    data->length = length;
    data->adopted = true;
    // Held until the bytes go back to it (a no-op for the static allocators).
    if (bytesDeallocator != nullptr) {
        CFRetain(bytesDeallocator);
    }
    data->bytesDeallocator = bytesDeallocator;
    return data;
}

const uint8_t *CFDataGetBytePtr(CFDataRef data) {
    return data->bytes;
}

CFIndex CFDataGetLength(CFDataRef data) {
    return data->length;
}
