#include "operations/XAListNamesOperation.h"

#include <cstring>

#include "engine/XADiagnostics.h"
#include "operations/XAValueRendering.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFRef.h"

struct XAListNamesOperationObject {
    XAOperationFields operation;
};

static void XAListNamesOperationFinalize(CFTypeRef cf) {
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XAListNamesOperation);

// The names alone: no value is read, so an empty or unreadable one is listed like any other.
static Boolean XAListNamesOperationPerform(XAOperationRef /*cf*/, const XAPlan &plan,
                                           const XATarget &target, XAOutput &output) {
    XAPrintHeaderLine(output, target.path(), XAOptionLayoutHuman);
    XANameList names;
    if (!XAReadNameListReporting(target, output, &names)) {
        return false;
    }
    XAForEachName(names, [&](const char *name) {
        if (plan.names.matches(name)) {
            output.literal(XAOutputStream::Results, "\t");
            output.text(XAOutputStream::Results, name, std::strlen(name));
            output.literal(XAOutputStream::Results, "\n");
        }
        return true;
    });
    return false;
}

XAListNamesOperationRef XAListNamesOperationCreate(CFAllocatorRef allocator) {
    return static_cast<XAListNamesOperationRef>(
        XAOperationCreate(allocator, XAListNamesOperationTypeID, sizeof(XAListNamesOperationObject),
                          XAListNamesOperationPerform));
}

void XAJobAddListNamesOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    auto operation =
        CFRef<XAListNamesOperationRef>::adopt(XAListNamesOperationCreate(CFGetAllocator(job)));
    if (!operation) {
        XAReportFailure(XAJobGetOutput(job), arguments[0], nullptr, XAOutcome::OutOfMemory());
        return;
    }
    XAJobSetNamesOperation(job, operation.get());
}
