#include "operations/XARestore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAOperation.h"
#include "formats/XADumpReader.h"
#include "operations/XAAttributeFailureReason.h"
#include "operations/XARestoreBlock.h"
#include "operations/XARestoreResolver.h"
#include "platform/XAPlatformFiles.h"
#include "runtime/XAMallocHolder.h"

static const char kXAStandardInput[] = "-";

// How messages name the dump.
static const char *XARestoreDumpName(const char *dump) {
    return std::strcmp(dump, kXAStandardInput) == 0 ? "standard input" : dump;
}

// What a restore reads and writes with.
struct XARestoreSession {
    XADumpReader &reader;
    XARestoreResolver &resolver;
    const char *dumpName;
    const char *root;
    XAOutput &output;
};

// Sets one attribute of the dump on the file of its block, or reports with the dump's line why
// it cannot; a path that leads out of the root is reported once for the whole block.
static void XARestoreAttribute(const XADumpEvent &event, XARestoreBlock *block,
                               const XARestoreSession &run) {
    if (block->reached() && block->outcome().kind == XAOutcomeKind::Refused) {
        return;
    }
    if (!block->reached()) {
        block->reach(run.resolver, event.path, event.pathLength);
    }
    XAMallocHolder name(XAOperationCopyAttributeName(event.name));
    XAOutcome set =
        name ? block->set(name.get(), event.value, event.valueLength) : XAOutcome::OutOfMemory();
    if (set.kind == XAOutcomeKind::Refused) {
        XAReportFailureAt(run.output, {run.dumpName, block->line()}, event.path, nullptr, set,
                          run.root);
    } else if (set.outOfMemory()) {
        XAReportFailureAt(run.output, {run.dumpName, event.line}, nullptr, nullptr, set);
    } else if (!set.done()) {
        XAReportFailureAt(run.output, {run.dumpName, event.line}, event.path, name.get(),
                          XAAttributeFailure(set.error, name.get()));
    }
}

// Reports a line that is not part of the format; one whose value does not decode names the file
// and the attribute it was for.
static void XARestoreReportLine(const XADumpEvent &event, XAOutcome why, const char *dumpName,
                                XAOutput &output) {
    if (event.name == nullptr) {
        XAReportFailureAt(output, {dumpName, event.line}, nullptr, nullptr, why);
        return;
    }
    XAMallocHolder name(XAOperationCopyAttributeName(event.name));
    XAReportFailureAt(output, {dumpName, event.line}, event.path, name ? name.get() : event.name,
                      why);
}

// Reads every event of the run's reader and acts on it.
static void XARestoreFrom(const XARestoreSession &run) {
    XADumpEvent event;
    XARestoreBlock block;
    for (;;) {
        XAOutcome outcome = run.reader.next(&event);
        if (outcome.kind == XAOutcomeKind::Absent) {
            return;
        }
        if (outcome.kind == XAOutcomeKind::Refused) {
            XARestoreReportLine(event, outcome, run.dumpName, run.output);
            continue;
        }
        if (!outcome.done()) {
            XAReportFailure(run.output, run.dumpName, nullptr, outcome);
            return;
        }
        if (event.kind == XADumpEventKind::File) {
            block.reset(event.line);
        } else {
            XARestoreAttribute(event, &block, run);
        }
    }
}

// Restores from the dump open as descriptor, below the plan's root if it has one.
static void XARestoreWith(const XAPlan &plan, int descriptor, const char *dumpName,
                          XAOutput &output) {
    XARestoreResolver resolver(plan.finalLink());
    XAOutcome started = resolver.start(plan.root);
    if (!started.done()) {
        XAReportFailure(output, plan.root == nullptr ? "/" : plan.root, nullptr, started);
        return;
    }
    XADumpReader reader(descriptor);
    XARestoreFrom({.reader = reader,
                   .resolver = resolver,
                   .dumpName = dumpName,
                   .root = plan.root,
                   .output = output});
}

void XARestoreRun(const char *const arguments[], const XAPlan &plan, XAOutput &output) {
    const char *dump = arguments[1];
    const char *dumpName = XARestoreDumpName(dump);
    const bool standardInput = std::strcmp(dump, kXAStandardInput) == 0;
    const XAOpened opened = standardInput ? XAOpened{STDIN_FILENO, XAOutcome::Done()}
                                          : XAPlatformOpen(dump, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (!opened.done()) {
        XAReportFailure(output, dumpName, nullptr, opened.outcome);
        return;
    }
    XARestoreWith(plan, opened.descriptor, dumpName, output);
    if (!standardInput) {
        XAPlatformClose(opened.descriptor);
    }
}

bool XAPlanSettleRoot(XAPlan *plan, const char *const arguments[]) {
    plan->root = arguments[1];
    return true;
}
