// The value rendering and the byte test, with the object layer's string and data objects that
// the snapshot makes of a value. Checked against small reference definitions: the byte test's
// rule, well-formed UTF-8, ASCII, and the bytes that the UTF-8 conversion must give back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/XAOutput.h"
#include "operations/XAValueRendering.h"
#include "reading/XABytesLookLikeUTF8.h"
#include "runtime/CFData.h"
#include "runtime/CFString.h"
#include "runtime/XAString.h"

namespace {

// The byte test's rule, one byte at a time.
bool LooksLikeUTF8(const uint8_t *bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == 0xC0 || bytes[i] == 0xC1 || bytes[i] > 0xF4) {
            return false;
        }
    }
    return true;
}

// Well-formed UTF-8 by decoding: no overlong form, no surrogate, nothing above U+10FFFF, no cut
// sequence. Calls visit(point) for each code point and stops at the first false it returns.
template <typename Visit> bool DecodeUTF8(const uint8_t *bytes, size_t size, Visit visit) {
    for (size_t i = 0; i < size;) {
        uint32_t lead = bytes[i];
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        if (length == 0 || i + length > size) {
            return false;
        }
        uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
            point = point << 6 | (bytes[i + k] & 0x3F);
        }
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        if (!visit(point)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Well-formed UTF-8, counting the UTF-16 units on the way.
bool WellFormedUTF8(const uint8_t *bytes, size_t size, long *units) {
    *units = 0;
    return DecodeUTF8(bytes, size, [&](uint32_t point) {
        *units += point >= 0x10000 ? 2 : 1;
        return true;
    });
}

void CheckStrings(const uint8_t *data, size_t size) {
    long units = 0;
    bool wellFormed = WellFormedUTF8(data, size, &units);
    CFStringRef string = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size),
                                                 kCFStringEncodingUTF8, false);
    if ((string != nullptr) != wellFormed) {
        abort();
    }
    if (string != nullptr) {
        if (CFStringGetLength(string) != units) {
            abort();
        }
        // The conversion gives the bytes back, up to the first NUL that C strings stop at.
        char *bytes = XACopyUTF8String(string);
        size_t expected = strnlen(reinterpret_cast<const char *>(data), size);
        if (bytes == nullptr || strlen(bytes) != expected || memcmp(bytes, data, expected) != 0) {
            abort();
        }
        free(bytes);
        CFRelease(string);
    }
    bool ascii = true;
    for (size_t i = 0; i < size; ++i) {
        ascii = ascii && data[i] < 0x80;
    }
    CFStringRef asciiString = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size),
                                                      kCFStringEncodingASCII, false);
    if ((asciiString != nullptr) != ascii) {
        abort();
    }
    if (asciiString != nullptr) {
        CFRelease(asciiString);
    }
}

// Shown as on a terminal, a value is well-formed UTF-8 that holds no control code at all (no C0
// byte, no DEL, no C1 control) and nothing that reorders the line or breaks it (no
// bidirectional control, no line or paragraph separator).
void CheckTerminalRendering(const uint8_t *data, size_t size) {
    char *shown = nullptr;
    size_t shownSize = 0;
    FILE *results = open_memstream(&shown, &shownSize);
    if (results == nullptr) {
        abort();
    }
    XAOutput output(results, stderr);
    output.setEscaping(true, false);
    XAPrintValue(output, data, static_cast<CFIndex>(size));
    fclose(results);
    bool safe = DecodeUTF8(reinterpret_cast<const uint8_t *>(shown), shownSize, [](uint32_t point) {
        return point >= 0x20 && point != 0x7F && (point < 0x80 || point > 0x9F) &&
               (point < 0x2028 || point > 0x202E) && (point < 0x2066 || point > 0x2069);
    });
    if (!safe) {
        abort();
    }
    free(shown);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The rendering writes to standard output; libFuzzer reports on standard error.
    if (freopen("/dev/null", "w", stdout) == nullptr) {
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (XABytesLookLikeUTF8(data, static_cast<CFIndex>(size)) != LooksLikeUTF8(data, size)) {
        abort();
    }
    if (size > 0) {
        XAOutput output(stdout, stderr);
        XAPrintValue(output, data, static_cast<CFIndex>(size));
        XAPrintAttributeLine(output, "user.fuzz", data, static_cast<CFIndex>(size),
                             static_cast<int32_t>(size % 2), 12);
        CheckTerminalRendering(data, size);
    }
    CheckStrings(data, size);
    CFDataRef value = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
    if (value == nullptr || CFDataGetLength(value) != static_cast<CFIndex>(size) ||
        (size > 0 && memcmp(CFDataGetBytePtr(value), data, size) != 0)) {
        abort();
    }
    CFStringRef description = CFCopyDescription(value);
    if (description == nullptr) {
        abort();
    }
    CFRelease(description);
    CFRelease(value);
    return 0;
}
