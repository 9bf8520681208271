/*
 * Runs a whole dump as one operation of a job. The creator takes the root and the choice about
 * links from the plan; performing the operation opens the dump, starts a resolver, and feeds the
 * reader's events one by one to a single block, which is reset at a file line and reached by the
 * first attribute after it. Failures of single lines are printed and the loop goes on; it ends at
 * the end of the dump or when the reader itself fails.
 */
#include "operations/XARestoreOperation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "formats/XADumpReader.h"
#include "operations/XAAttributeFailureReason.h"
#include "operations/XARestoreBlock.h"
#include "operations/XARestoreResolver.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"

struct XARestoreOperationObject {
    // Stays the first member, because the same pointer serves as an XAOperationRef and as this
    // object.
    XAOperationFields operation;
    const char *dump; // as typed; "-" is standard input
    const char *root; // as typed, or NULL
    XAFinalLink link;
};

static XARestoreOperationObject *XARestoreOperationGetFields(CFTypeRef operation) {
    return const_cast<XARestoreOperationObject *>(
        static_cast<const XARestoreOperationObject *>(operation));
}

static void XARestoreOperationFinalize(CFTypeRef cf) {
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XARestoreOperation);

static const char kXAStandardInput[] = "-";

// How messages name the dump.
static const char *XARestoreDumpName(const char *dump) {
    return std::strcmp(dump, kXAStandardInput) == 0 ? "standard input" : dump;
}

// What a restore reads and writes with.
struct XARestoreRun {
    XADumpReader &reader;
    XARestoreResolver &resolver;
    const char *dumpName;
    const char *root;
    XAOutput &output;
};

// Sets one attribute of the dump on the file of its block, or reports with the dump's line why
// it cannot; a path that leads out of the root is reported once for the whole block.
static void XARestoreAttribute(const XADumpEvent &event, XARestoreBlock *block,
                               const XARestoreRun &run) {
    // The refusal was printed when it arose, which may be at a later attribute than the first,
    // since a final link is looked at late.
    if (block->reached() && block->outcome().kind == XAOutcomeKind::Refused) {
        return;
    }
    // Reaching waits until here, so a file line with no attributes after it opens nothing.
    // Failures other than a refusal do not silence the block: a missing file with three attributes
    // gives three messages, each with its own line.
    if (!block->reached()) {
        block->reach(run.resolver, event.path, event.pathLength);
    }
    XAMallocHolder name(XAOperationCopyAttributeName(event.name));
    XAOutcome set =
        name ? block->set(name.get(), event.value, event.valueLength) : XAOutcome::OutOfMemory();
    if (set.kind == XAOutcomeKind::Refused) {
        // Names the file line and not the attribute's, because the refusal covers the whole block.
        XAPrintError(run.output, "xattr: %s:%ld: %s: %s %s\n", run.dumpName, block->line(),
                     event.path, set.reason(), run.root);
    } else if (set.outOfMemory()) {
        XAPrintError(run.output, "xattr: %s:%ld: out of memory\n", run.dumpName, event.line);
    } else if (!set.done()) {
        XAPrintError(run.output, "xattr: %s:%ld: %s: %s: %s\n", run.dumpName, event.line,
                     event.path, name.get(), XAAttributeFailureReason(set.error, name.get()));
    }
}

// Reads every event of the run's reader and acts on it.
static void XARestoreFrom(const XARestoreRun &run) {
    XADumpEvent event;
    XARestoreBlock block;
    for (;;) {
        XAOutcome outcome = run.reader.next(&event);
        if (outcome.kind == XAOutcomeKind::Absent) {
            return;
        }
        // A bad line of the dump arrives as an event and is printed below; this is a failure of
        // the reader itself and ends the restore.
        if (!outcome.done()) {
            XAPrintError(run.output, "xattr: %s: %s\n", run.dumpName, outcome.reason());
            return;
        }
        if (event.kind == XADumpEventKind::File) {
            block.reset(event.line);
        } else if (event.kind == XADumpEventKind::Attribute) {
            XARestoreAttribute(event, &block, run);
        } else {
            // The block is left as it is, so attributes after a bad line still go to the same
            // file.
            XAPrintError(run.output, "xattr: %s:%ld: %s\n", run.dumpName, event.line, event.reason);
        }
    }
}

// Restores from the dump open as descriptor, below the operation's root if it has one.
static void XARestoreWith(const XARestoreOperationObject *operation, int descriptor,
                          const char *dumpName, XAOutput &output) {
    XARestoreResolver resolver(operation->link);
    // Started before the first event is asked for, so a root that cannot be opened fails with no
    // file changed. Without a root, start opens "/", hence the name printed.
    XAOutcome started = resolver.start(operation->root);
    if (!started.done()) {
        XAPrintError(output, "xattr: %s: %s\n", operation->root == nullptr ? "/" : operation->root,
                     started.reason());
        return;
    }
    XADumpReader reader(descriptor);
    XARestoreFrom({.reader = reader,
                   .resolver = resolver,
                   .dumpName = dumpName,
                   .root = operation->root,
                   .output = output});
}

static Boolean XARestoreOperationPerform(XAOperationRef cf, const XATarget & /*target*/,
                                         XAOutput &output) {
    const XARestoreOperationObject *operation = XARestoreOperationGetFields(cf);
    const char *dumpName = XARestoreDumpName(operation->dump);
    const bool standardInput = std::strcmp(operation->dump, kXAStandardInput) == 0;
    // O_NOCTTY keeps a terminal given as the dump from becoming the controlling one.
    int descriptor =
        standardInput ? STDIN_FILENO : open(operation->dump, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        XAPrintError(output, "xattr: %s: %s\n", dumpName, std::strerror(errno));
        return false;
    }
    XARestoreWith(operation, descriptor, dumpName, output);
    if (!standardInput) {
        close(descriptor);
    }
    // False here as after a failed open: failures are told through output, not through this
    // result.
    return false;
}

XARestoreOperationRef XARestoreOperationCreate(CFAllocatorRef allocator, const char *dump,
                                               const char *root, XAFinalLink link) {
    auto operation = CFRef<XARestoreOperationRef>::adopt(static_cast<XARestoreOperationRef>(
        XAOperationCreate(allocator, XARestoreOperationTypeID, sizeof(XARestoreOperationObject),
                          XARestoreOperationPerform)));
    if (!operation) {
        return nullptr;
    }
    XARestoreOperationGetFields(operation.get())->dump = dump;
    XARestoreOperationGetFields(operation.get())->root = root;
    XARestoreOperationGetFields(operation.get())->link = link;
    return operation.leak();
}

bool XAPlanSettleRoot(XAPlan *plan, const char *const arguments[]) {
    // Must run before XAJobAddRestoreOperation, which takes the root from the plan at the time it
    // is called; a second call replaces the first root.
    plan->root = arguments[1];
    return true;
}

void XAJobAddRestoreOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    const XAFinalLink link =
        XAJobGetPlan(job).has(XAPlanNoDereference) ? XAFinalLink::ActOn : XAFinalLink::Follow;
    auto operation = CFRef<XARestoreOperationRef>::adopt(
        XARestoreOperationCreate(CFGetAllocator(job), arguments[1], XAJobGetPlan(job).root, link));
    if (!operation || !XAJobAppendOperation(job, operation.get())) {
        XAPrintError(XAJobGetOutput(job), "xattr: %s: %s: out of memory\n", arguments[0],
                     arguments[1]);
    }
}
