// The conversion of a string to the bytes that a system call takes.
#include "runtime/XAString.h"

#include <climits>
#include <cstring>

#include "runtime/CFAllocator.h"

char *XACopyUTF8String(CFStringRef string) {
    if (string == nullptr) {
        return nullptr;
    }
    // Every UTF-16 unit stands for at most three UTF-8 bytes (a pair of them for four).
    const CFIndex units = CFStringGetLength(string);
    if (units > (LONG_MAX - 1) / 3) {
        return nullptr;
    }
    const CFIndex size = 3 * units + 1;
    char *bytes = static_cast<char *>(CFAllocatorAllocate(kCFAllocatorMalloc, size, 0));
    if (bytes == nullptr) {
        return nullptr;
    }
    std::memset(bytes, 0, static_cast<size_t>(size));
    if (!CFStringGetCString(string, bytes, size, kCFStringEncodingUTF8)) {
        CFAllocatorDeallocate(kCFAllocatorMalloc, bytes);
        return nullptr;
    }
    return bytes;
}
