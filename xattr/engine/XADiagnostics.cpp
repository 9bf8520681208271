#include "engine/XADiagnostics.h"

void XAReportFailure(XAOutput &output, const char *path, const char *key, const char *why) {
    const char *file = path != nullptr ? path : "(unnamed file)";
    if (key != nullptr) {
        XAPrintError(output, "xattr: %s: %s: %s\n", file, key, why);
    } else {
        XAPrintError(output, "xattr: %s: %s\n", file, why);
    }
}
