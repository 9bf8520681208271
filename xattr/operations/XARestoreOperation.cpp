#include "operations/XARestoreOperation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "formats/XADumpReader.h"
#include "operations/XAAttributeFailureReason.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"

struct XARestoreOperationObject {
    XAOperationFields operation;
    const char *dump; // as typed; "-" is standard input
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

// Sets one attribute of the dump on its file, reporting a refusal with the dump's line.
static void XARestoreAttribute(const XADumpEvent &event, XAFinalLink link, const char *dumpName,
                               XAOutput &output) {
    XAMallocHolder name(XAOperationCopyAttributeName(event.name));
    if (!name) {
        XAPrintError(output, "xattr: %s:%ld: out of memory\n", dumpName, event.line);
        return;
    }
    const XATarget target = XATarget::AtPath(event.path, link);
    if (target.setValue(name.get(), event.value, event.valueLength, 0) != 0) {
        XAPrintError(output, "xattr: %s:%ld: %s: %s: %s\n", dumpName, event.line, event.path,
                     name.get(), XAAttributeFailureReason(errno, name.get()));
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
        if (!outcome.done()) {
            XAPrintError(output, "xattr: %s: %s\n", dumpName, outcome.reason());
            return;
        }
        if (event.kind == XADumpEventKind::Attribute) {
            XARestoreAttribute(event, link, dumpName, output);
        } else if (event.kind == XADumpEventKind::Error) {
            XAPrintError(output, "xattr: %s:%ld: %s\n", dumpName, event.line, event.reason);
        }
    }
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
    {
        XADumpReader reader(descriptor);
        XARestoreFrom(reader, operation->link, dumpName, output);
    }
    if (!standardInput) {
        close(descriptor);
    }
    return false;
}

XARestoreOperationRef XARestoreOperationCreate(CFAllocatorRef allocator, const char *dump,
                                               XAFinalLink link) {
    auto operation = CFRef<XARestoreOperationRef>::adopt(static_cast<XARestoreOperationRef>(
        XAOperationCreate(allocator, XARestoreOperationTypeID, sizeof(XARestoreOperationObject),
                          XARestoreOperationPerform)));
    if (!operation) {
        return nullptr;
    }
    XARestoreOperationGetFields(operation.get())->dump = dump;
    XARestoreOperationGetFields(operation.get())->link = link;
    return operation.leak();
}

void XAJobAddRestoreOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    const XAFinalLink link =
        XAJobGetPlan(job).has(XAPlanNoDereference) ? XAFinalLink::ActOn : XAFinalLink::Follow;
    auto operation = CFRef<XARestoreOperationRef>::adopt(
        XARestoreOperationCreate(CFGetAllocator(job), arguments[1], link));
    if (!operation || !XAJobAppendOperation(job, operation.get())) {
        XAPrintError(XAJobGetOutput(job), "xattr: %s: %s: out of memory\n", arguments[0],
                     arguments[1]);
    }
}
