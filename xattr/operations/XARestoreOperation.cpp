#include "operations/XARestoreOperation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/XADiagnostics.h"
#include "operations/XAAttributeFailureReason.h"
#include "operations/XADumpReader.h"
#include "operations/XARestoreResolver.h"
#include "platform/XAReachedEntry.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"

struct XARestoreOperationObject {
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

// What the restore knows of the block it is in: where its file is, once its first attribute
// asked for it.
struct XARestoreBlock {
    long line = 0; // of its "# file:" line
    bool reached = false;
    XAOutcome outcome;
    std::optional<XAReachedEntry> entry;
    // A file that a final link led to, open as an O_PATH descriptor: its /proc path, which leads
    // to exactly that inode.
    char opened[32] = {};
    XATarget target = XATarget::None();

    void reset(long blockLine) {
        line = blockLine;
        reached = false;
        entry.reset();
        target = XATarget::None();
    }
    // The target of what the resolver reached for path.
    void reach(const XARestoreEntry &found, const char *path) {
        if (*found.name == '\0') {
            std::snprintf(opened, sizeof opened, "/proc/self/fd/%d", found.folder);
            target = XATarget::AtPathShownAs(opened, XAFinalLink::Follow, path);
            return;
        }
        const XAFinalLink link = found.follow ? XAFinalLink::Follow : XAFinalLink::ActOn;
        entry.emplace(found.folder, found.name, path, link);
        if (entry->error() != 0) {
            outcome = XAOutcome::Failed(entry->error());
        }
        target = entry->target();
    }
};

// What a restore reads and writes with.
struct XARestoreRun {
    XADumpReader &reader;
    XARestoreResolver &resolver;
    const char *dumpName;
    const char *root;
    XAOutput &output;
};

// Sets one attribute of the dump on the entry its block leads to, or reports with the dump's
// line why it cannot.
static void XARestoreSet(const XADumpEvent &event, const XARestoreBlock &block,
                         const XARestoreRun &run) {
    XAMallocHolder name(XAOperationCopyAttributeName(event.name));
    if (!name || block.outcome.outOfMemory()) {
        XAPrintError(run.output, "xattr: %s:%ld: out of memory\n", run.dumpName, event.line);
        return;
    }
    int error = block.outcome.error;
    if (block.outcome.done()) {
        if (block.target.setValue(name.get(), event.value, event.valueLength, 0) == 0) {
            return;
        }
        error = errno;
    }
    XAPrintError(run.output, "xattr: %s:%ld: %s: %s: %s\n", run.dumpName, event.line, event.path,
                 name.get(), XAAttributeFailureReason(error, name.get()));
}

// Acts on an attribute line: its block's file is reached the first time, and a path that leads
// out of the root is reported once for the whole block.
static void XARestoreAttribute(const XADumpEvent &event, XARestoreBlock *block,
                               const XARestoreRun &run) {
    if (!block->reached) {
        block->reached = true;
        XARestoreEntry found;
        block->outcome = run.resolver.reach(event.path, event.pathLength, &found);
        if (block->outcome.done()) {
            block->reach(found, event.path);
        }
        if (block->outcome.kind == XAOutcomeKind::Refused) {
            XAPrintError(run.output, "xattr: %s:%ld: %s: %s %s\n", run.dumpName, block->line,
                         event.path, block->outcome.reason(), run.root);
        }
    }
    if (block->outcome.kind != XAOutcomeKind::Refused) {
        XARestoreSet(event, *block, run);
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
        if (!outcome.done()) {
            XAPrintError(run.output, "xattr: %s: %s\n", run.dumpName, outcome.reason());
            return;
        }
        if (event.kind == XADumpEventKind::File) {
            block.reset(event.line);
        } else if (event.kind == XADumpEventKind::Attribute) {
            XARestoreAttribute(event, &block, run);
        } else {
            XAPrintError(run.output, "xattr: %s:%ld: %s\n", run.dumpName, event.line, event.reason);
        }
    }
}

// Restores from the dump open as descriptor, below the operation's root if it has one.
static void XARestoreWith(const XARestoreOperationObject *operation, int descriptor,
                          const char *dumpName, XAOutput &output) {
    XARestoreResolver resolver(operation->link);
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
