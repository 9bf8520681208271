/*
 * Each setting has a settler that writes the plan and a creator that later reports what went
 * wrong, while XANamesTakeForChange applies the collected patterns to a name.
 */
#include "operations/XAValueSettings.h"

#include <cstring>

#include "engine/XADiagnostics.h"
#include "formats/XAValueEncoding.h"

bool XAPlanSettleEncoding(XAPlan *plan, const char *const arguments[]) {
    return XAValueEncodingFromName(arguments[1], &plan->encoding);
}

bool XAPlanSettleMatch(XAPlan *plan, const char *const arguments[]) {
    if (!plan->names.add(arguments[1]).done()) {
        // True is returned even so; the failure travels only in this flag, which XAJobCheckMatch
        // reads.
        plan->outOfMemory = true;
    }
    return true;
}

void XAJobCheckEncoding(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    // Parsed again into a local just to test the name; the plan is left alone.
    XAValueEncoding encoding = XAValueEncoding::Text;
    if (!XAValueEncodingFromName(arguments[1], &encoding)) {
        XAReportFailure(XAJobGetOutput(job), "--encoding", arguments[1],
                        XAOutcome::Refused("not one of text, hex, base64"));
    }
}

void XAJobCheckMatch(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    // The first pass kept every pattern unless memory failed; the command then does not run.
    if (XAJobGetPlan(job).outOfMemory) {
        XAReportFailure(XAJobGetOutput(job), arguments[0], arguments[1], XAOutcome::OutOfMemory());
    }
}

bool XANamesTakeForChange(const XANamePatterns &names, const char *name) {
    static const char kUserPrefix[] = "user.";
    if (names.empty()) {
        // The sizeof counts the closing NUL, so 5 bytes are compared: "user.a" passes, "username"
        // does not.
        return std::strncmp(name, kUserPrefix, sizeof kUserPrefix - 1) == 0;
    }
    return names.matches(name);
}
