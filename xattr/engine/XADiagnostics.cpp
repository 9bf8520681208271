#include "engine/XADiagnostics.h"

#include <cstdlib>

#include "runtime/XAString.h"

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
