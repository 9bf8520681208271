#include "operations/XADumpOperation.h"

#include <cstring>

#include "engine/XADiagnostics.h"
#include "formats/XADumpWriter.h"
#include "operations/XAReadFailureReport.h"
#include "operations/XAValueRendering.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFRef.h"

struct XADumpOperationObject {
    XAOperationFields operation;
    XAValueEncoding encoding;
    const XANamePatterns *names;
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

static Boolean XADumpOperationPerform(XAOperationRef cf, const XATarget &target, XAOutput &output) {
    const XADumpOperationObject *operation = XADumpOperationGetFields(cf);
    XANameList names;
    if (target.path() == nullptr || !XAReadNameListReporting(target, output, &names)) {
        return false;
    }
    XADumpWriter writer({XADumpOperationWrite, &output}, operation->encoding);
    writer.beginFile(target.path(), std::strlen(target.path()));
    XAForEachName(names, [&](const char *name) {
        if (operation->names->matches(name)) {
            XADumpOperationWriteAttribute(target, output, writer, name);
        }
        return true;
    });
    writer.endFile();
    return false;
}

XADumpOperationRef XADumpOperationCreate(CFAllocatorRef allocator, XAValueEncoding encoding,
                                         const XANamePatterns *names) {
    auto operation = CFRef<XADumpOperationRef>::adopt(static_cast<XADumpOperationRef>(
        XAOperationCreate(allocator, XADumpOperationTypeID, sizeof(XADumpOperationObject),
                          XADumpOperationPerform)));
    if (!operation) {
        return nullptr;
    }
    XADumpOperationGetFields(operation.get())->encoding = encoding;
    XADumpOperationGetFields(operation.get())->names = names;
    return operation.leak();
}

void XAJobAddDumpOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    const XAPlan &plan = XAJobGetPlan(job);
    auto operation = CFRef<XADumpOperationRef>::adopt(
        XADumpOperationCreate(CFGetAllocator(job), plan.encoding, &plan.names));
    if (!operation) {
        XAPrintError(XAJobGetOutput(job), "xattr: %s: out of memory\n", arguments[0]);
        return;
    }
    XAJobSetLastOperation(job, operation.get());
}
