// The conversion of a string to the bytes that a system call takes.
#include "runtime/XAString.h"

#include <climits>
#include <cstring>

#include "runtime/CFAllocator.h"
#include "runtime/XAMemory.h"

char *XACopyUTF8String(CFStringRef string) {
    if (string == nullptr) {
        return nullptr;
    }
    // The string knows its UTF-8 length, so the buffer is sized to fit the form and its NUL
    // exactly; CFStringGetCString fills every byte of it.
    const CFIndex length = XAStringGetUTF8Length(string);
    if (length > LONG_MAX - 1) {
        return nullptr;
    }
    const CFIndex size = length + 1;
    char *bytes = static_cast<char *>(CFAllocatorAllocate(kCFAllocatorMalloc, size, 0));
    if (bytes == nullptr) {
        return nullptr;
    }
    if (!CFStringGetCString(string, bytes, size, kCFStringEncodingUTF8)) {
        CFAllocatorDeallocate(kCFAllocatorMalloc, bytes);
        return nullptr;
    }
    return bytes;
}

char *XACopyJoinedBytes(const char *first, const char *second) {
    const size_t firstLength = std::strlen(first);
    const size_t secondLength = std::strlen(second);
    const size_t length = firstLength + secondLength;
    char *bytes = static_cast<char *>(XAMemoryAllocate(length + 1));
    if (bytes != nullptr) {
        std::memcpy(bytes, first, firstLength);
        std::memcpy(bytes + firstLength, second, secondLength);
        bytes[length] = '\0';
    }
    return bytes;
}
