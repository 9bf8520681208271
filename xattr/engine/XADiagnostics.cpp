#include "engine/XADiagnostics.h"

void XAReportFailure(XAOutput &output, const char *path, const char *key, XAOutcome outcome) {
    const char *why = outcome.reason();
    if (path != nullptr && key != nullptr) {
        XAPrintError(output, "xattr: %s: %s: %s\n", path, key, why);
    } else if (path != nullptr || key != nullptr) {
        XAPrintError(output, "xattr: %s: %s\n", path != nullptr ? path : key, why);
    } else {
        XAPrintError(output, "xattr: %s\n", why);
    }
}
