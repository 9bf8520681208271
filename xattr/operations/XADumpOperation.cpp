#include "operations/XADumpOperation.h"

#include <algorithm>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "formats/XADumpWriter.h"
#include "operations/XAJSONLineOperation.h"
#include "operations/XAReadFailureReport.h"
#include "operations/XAValueRendering.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFRef.h"
#include "runtime/XAGrowableArray.h"

struct XADumpOperationObject {
    XAOperationFields operation;
    XAJSONLineOperationRef json; // with --json: the line the dump adds to, lent by the job
};

static XADumpOperationObject *XADumpOperationGetFields(CFTypeRef operation) {
    return const_cast<XADumpOperationObject *>(
        static_cast<const XADumpOperationObject *>(operation));
}

static void XADumpOperationFinalize(CFTypeRef cf) {
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XADumpOperation);

// Writes a piece of a dump on the results stream of the output at context: the newlines that end
// its lines are the dump's own and written as they are, everything between them as outside text
// (the dump escapes every other control byte itself, so a terminal escapes only C1 controls).
static void XADumpOperationWrite(void *context, const char *bytes, size_t length) {
    auto *output = static_cast<XAOutput *>(context);
    while (length > 0) {
        const void *newline = std::memchr(bytes, '\n', length);
        size_t run = newline != nullptr
                         ? static_cast<size_t>(static_cast<const char *>(newline) - bytes)
                         : length;
        output->text(XAOutputStream::Results, bytes, run);
        if (newline == nullptr) {
            return;
        }
        output->literal(XAOutputStream::Results, "\n");
        bytes += run + 1;
        length -= run + 1;
    }
}

// Writes the attribute called name of target, empty or not; one gone since the list is passed
// over, one that cannot be read is reported.
static void XADumpOperationWriteAttribute(const XATarget &target, XAOutput &output,
                                          XADumpWriter &writer, const char *name) {
    XAValue value;
    XAOutcome outcome = XAReadValue(target, name, 0, 0, &value);
    if (outcome.kind == XAOutcomeKind::Empty) {
        writer.writeAttribute(name, std::strlen(name), nullptr, 0);
        return;
    }
    if (!outcome.done()) {
        XAReportReadFailure(output, target.path(), name, outcome);
        return;
    }
    writer.writeAttribute(name, std::strlen(name), value.data(), static_cast<size_t>(value.length));
}

// The names of list that patterns let through, into sorted, in byte order (strcmp compares the
// bytes unsigned), so that two dumps of the same attributes are the same text whatever order
// they were set in. False when memory fails.
static bool XADumpOperationSortNames(const XANameList &list, const XANamePatterns &patterns,
                                     XAGrowableArray<const char *> *sorted) {
    bool appended = true;
    XAForEachName(list, [&](const char *name) {
        appended = !patterns.matches(name) || sorted->append(name);
        return appended;
    });
    std::sort(sorted->data(), sorted->data() + sorted->count(),
              [](const char *left, const char *right) { return std::strcmp(left, right) < 0; });
    return appended;
}

static Boolean XADumpOperationPerform(XAOperationRef cf, const XAPlan &plan, const XATarget &target,
                                      XAOutput &output) {
    const XADumpOperationObject *operation = XADumpOperationGetFields(cf);
    XANameList list;
    if (target.path() == nullptr || !XAReadNameListReporting(target, output, &list)) {
        return false;
    }
    XAGrowableArray<const char *> names;
    if (!XADumpOperationSortNames(list, plan.names, &names)) {
        XAReportFailure(output, target.path(), nullptr, XAOutcome::OutOfMemory());
        return false;
    }
    if (operation->json != nullptr) {
        for (size_t index = 0; index < names.count(); ++index) {
            XAJSONLineAdd(operation->json, plan, target, output, names[index]);
        }
        return false;
    }
    XADumpWriter writer({XADumpOperationWrite, &output}, plan.encoding);
    writer.beginFile(target.path(), std::strlen(target.path()));
    for (size_t index = 0; index < names.count(); ++index) {
        XADumpOperationWriteAttribute(target, output, writer, names[index]);
    }
    writer.endFile();
    return false;
}

XADumpOperationRef XADumpOperationCreate(CFAllocatorRef allocator) {
    return static_cast<XADumpOperationRef>(XAOperationCreate(
        allocator, XADumpOperationTypeID, sizeof(XADumpOperationObject), XADumpOperationPerform));
}

void XAJobAddDumpOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    const XAPlan &plan = XAJobGetPlan(job);
    auto operation = CFRef<XADumpOperationRef>::adopt(XADumpOperationCreate(CFGetAllocator(job)));
    XAJSONLineOperationRef line = nullptr;
    if (operation && plan.has(XAPlanJSON)) {
        line = XAJobJoinJSONLine(job, true);
    }
    if (!operation || (plan.has(XAPlanJSON) && line == nullptr)) {
        XAReportFailure(XAJobGetOutput(job), arguments[0], nullptr, XAOutcome::OutOfMemory());
        return;
    }
    if (line != nullptr) {
        // Performed by the line, just before it is written, as the dump runs last of all.
        XADumpOperationGetFields(operation.get())->json = line;
        XAJSONLineSetDump(line, operation.get());
        return;
    }
    XAJobSetLastOperation(job, operation.get());
}
