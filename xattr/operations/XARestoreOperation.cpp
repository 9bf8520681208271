#include "operations/XARestoreOperation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAOperation.h"
#include "formats/XADumpReader.h"
#include "operations/XAAttributeFailureReason.h"
#include "runtime/XAMallocHolder.h"

static const char kXAStandardInput[] = "-";

// How messages name the dump.
static const char *XARestoreDumpName(const char *dump) {
    return std::strcmp(dump, kXAStandardInput) == 0 ? "standard input" : dump;
}

// Sets one attribute of the dump on its file, reporting a refusal with the dump's line.
static void XARestoreAttribute(const XADumpEvent &event, XAFinalLink link, const char *dumpName,
                               XAOutput &output) {
    XAMallocHolder name(XAOperationCopyAttributeName(event.name));
    if (!name) {
        XAPrintError(output, "xattr: %s:%ld: out of memory\n", dumpName, event.line);
        return;
    }
    const XATarget target = XATarget::AtPath(event.path, link);
    const XAOutcome written = target.setValue(name.get(), event.value, event.valueLength, 0);
    if (!written.done()) {
        XAPrintError(output, "xattr: %s:%ld: %s: %s: %s\n", dumpName, event.line, event.path,
                     name.get(), XAAttributeFailure(written.error, name.get()).reason());
    }
}

// Reads every event of reader and acts on it.
static void XARestoreFrom(XADumpReader &reader, XAFinalLink link, const char *dumpName,
                          XAOutput &output) {
    XADumpEvent event;
    for (;;) {
        XAOutcome outcome = reader.next(&event);
        if (outcome.kind == XAOutcomeKind::Absent) {
            return;
        }
        if (outcome.kind == XAOutcomeKind::Refused) {
            XAPrintError(output, "xattr: %s:%ld: %s\n", dumpName, event.line, outcome.reason());
            continue;
        }
        if (!outcome.done()) {
            XAReportFailure(output, dumpName, nullptr, outcome);
            return;
        }
        if (event.kind == XADumpEventKind::Attribute) {
            XARestoreAttribute(event, link, dumpName, output);
        }
    }
}

void XARestoreRun(const char *const arguments[], const XAPlan &plan, XAOutput &output) {
    const char *dump = arguments[1];
    const char *dumpName = XARestoreDumpName(dump);
    const bool standardInput = std::strcmp(dump, kXAStandardInput) == 0;
    int descriptor = standardInput ? STDIN_FILENO : open(dump, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        XAReportFailure(output, dumpName, nullptr, XAOutcome::Refusal(errno));
        return;
    }
    {
        XADumpReader reader(descriptor);
        XARestoreFrom(reader, plan.finalLink(), dumpName, output);
    }
    if (!standardInput) {
        close(descriptor);
    }
}
