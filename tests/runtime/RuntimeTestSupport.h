// Small helpers shared by the object-layer tests.
#pragma once

#include <cstdio>
#include <string>

#include "runtime/CFRef.h"
#include "runtime/CFString.h"

// The text of a string, or "<null>" for NULL, so that comparisons show what went wrong.
inline std::string TextOf(CFStringRef string) {
    if (string == nullptr) {
        return "<null>";
    }
    const char *bytes = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
    return bytes != nullptr ? std::string(bytes) : "<no UTF-8>";
}

// CFCopyDescription's text, the description released.
inline std::string DescriptionOf(CFTypeRef cf) {
    CFRef<CFStringRef> description = CFRef<CFStringRef>::adopt(CFCopyDescription(cf));
    return TextOf(description.get());
}

// An address as the descriptions print it.
inline std::string AddressText(const void *pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}
