#include "engine/XADiagnostics.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/XAString.h"

void XAReportFailureForBytes(const char *path, const char *key, const char *why) {
    // Output already written must reach the terminal before the message about what came after.
    std::fflush(stdout);
    if (key != nullptr) {
        std::fprintf(stderr, "xattr: %s: %s: %s\n", path, key, why);
    } else {
        std::fprintf(stderr, "xattr: %s: %s\n", path, why);
    }
}

void XAReportFailure(CFStringRef path, const char *key, const char *why) {
    char *bytes = XACopyUTF8String(path);
    XAReportFailureForBytes(bytes != nullptr ? bytes : "(unnamed file)", key, why);
    std::free(bytes);
}
