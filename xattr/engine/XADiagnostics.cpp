/*
 * Formats an outcome's reason as one line for XAPrintError, choosing the format by which of path
 * and key are NULL, so that neither reaches a %s as NULL.
 */
#include "engine/XADiagnostics.h"

void XAReportFailure(XAOutput &output, const char *path, const char *key, XAOutcome outcome) {
    const char *why = outcome.reason();
    if (path != nullptr && key != nullptr) {
        XAPrintError(output, "xattr: %s: %s: %s\n", path, key, why);
    } else if (path != nullptr || key != nullptr) {
        // Exactly one of the two is set here, so a NULL path means that key is printed.
        XAPrintError(output, "xattr: %s: %s\n", path != nullptr ? path : key, why);
    } else {
        XAPrintError(output, "xattr: %s\n", why);
    }
}

void XAReportFailureAt(XAOutput &output, XASourceLine at, const char *path, const char *key,
                       XAOutcome outcome, const char *beyond) {
    const char *why = outcome.reason();
    // Without beyond, gap and after are both empty and the newline directly follows the reason;
    // with beyond "out" the line ends in the reason, a space and "out".
    const char *gap = beyond != nullptr ? " " : "";
    const char *after = beyond != nullptr ? beyond : "";
    if (path != nullptr && key != nullptr) {
        XAPrintError(output, "xattr: %s:%ld: %s: %s: %s%s%s\n", at.source, at.line, path, key, why,
                     gap, after);
    } else if (path != nullptr || key != nullptr) {
        XAPrintError(output, "xattr: %s:%ld: %s: %s%s%s\n", at.source, at.line,
                     path != nullptr ? path : key, why, gap, after);
    } else {
        XAPrintError(output, "xattr: %s:%ld: %s%s%s\n", at.source, at.line, why, gap, after);
    }
}
