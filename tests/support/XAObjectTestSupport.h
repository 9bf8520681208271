// What the unit tests of the program's classes share: registration and small conversions.
#pragma once

#include <string>

#include "engine/XAFile.h"
#include "engine/XARegisterClasses.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFData.h"
#include "runtime/CFRef.h"
#include "runtime/CFString.h"

namespace xatest {

// Registers the eight classes, once per test program.
inline void RegisterClassesOnce() {
    if (XAFileTypeID == kCFRuntimeNotATypeID) {
        XARegisterClasses();
    }
}

inline CFRef<CFStringRef> PathString(const std::string &path) {
    return CFRef<CFStringRef>::adopt(
        CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8));
}

inline std::string Bytes(CFDataRef data) {
    return std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(data)),
                       static_cast<size_t>(CFDataGetLength(data)));
}

} // namespace xatest
