#include "operations/XAReadFailureReport.h"

#include "engine/XADiagnostics.h"
#include "operations/XAAttributeFailureReason.h"

// The reason for a failed read: the plain words of the list or of the attribute calls for a
// system error, the outcome's own phrase otherwise.
static XAOutcome XAReadFailureReason(const char *name, XAOutcome outcome) {
    if (outcome.kind != XAOutcomeKind::Failed) {
        return outcome;
    }
    return name == nullptr ? XANameListFailure(outcome.error)
                           : XAAttributeFailure(outcome.error, name);
}

void XAReportReadFailure(XAOutput &output, const char *path, const char *name, XAOutcome outcome) {
    switch (outcome.kind) {
    case XAOutcomeKind::Done:
    case XAOutcomeKind::Empty:
    case XAOutcomeKind::Absent:
        return;
    case XAOutcomeKind::Failed:
    case XAOutcomeKind::Refused:
    case XAOutcomeKind::OutOfMemory:
        break;
    }
    XAReportFailure(output, path, name, XAReadFailureReason(name, outcome));
}
