#include "engine/XADiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "runtime/XAString.h"

void XAPrintError(const char *format, ...) {
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void XAReportFailureForBytes(const char *path, const char *key, const char *why) {
    if (key != nullptr) {
        XAPrintError("xattr: %s: %s: %s\n", path, key, why);
    } else {
        XAPrintError("xattr: %s: %s\n", path, why);
    }
}

void XAReportFailure(CFStringRef path, const char *key, const char *why) {
    char *bytes = XACopyUTF8String(path);
    XAReportFailureForBytes(bytes != nullptr ? bytes : "(unnamed file)", key, why);
    std::free(bytes);
}
