/*
 * Removes, for each target, the attributes that the plan's names select. The creator makes one
 * operation and appends it to the job; the perform function then reads a target's name list,
 * filters it and removes name by name. The operation holds nothing beyond the common fields, so
 * what to remove comes from the plan at perform time.
 */
#include "operations/XADeleteAllOperation.h"

#include <cerrno>

#include "engine/XADiagnostics.h"
#include "operations/XAAttributeFailureReason.h"
#include "operations/XAValueRendering.h"
#include "operations/XAValueSettings.h"
#include "platform/XAPlatformXattr.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFRef.h"

struct XADeleteAllOperationObject {
    XAOperationFields operation;
};

static void XADeleteAllOperationFinalize(CFTypeRef cf) {
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XADeleteAllOperation);

// Each name taken is removed; one already gone is as asked, any other refusal is reported and
// the rest are still removed.
static Boolean XADeleteAllOperationPerform(XAOperationRef /*cf*/, const XAPlan &plan,
                                           const XATarget &target, XAOutput &output) {
    XANameList names;
    if (!XAReadNameListReporting(target, output, &names)) {
        return false;
    }
    // The names were read before the first removal, so the walk does not depend on a list that
    // shrinks under it. Returning true carries it on, after a skipped name and a reported failure
    // alike.
    XAForEachName(names, [&](const char *name) {
        if (!XANamesTakeForChange(plan.names, name)) {
            return true;
        }
        const XAOutcome removed = target.removeValue(name);
        if (!removed.done() && removed.error != XA_ENOATTR) {
            XAReportFailure(output, target.path(), name, XAAttributeFailure(removed.error, name));
        }
        return true;
    });
    return false;
}

XADeleteAllOperationRef XADeleteAllOperationCreate(CFAllocatorRef allocator) {
    auto operation = CFRef<XADeleteAllOperationRef>::adopt(static_cast<XADeleteAllOperationRef>(
        XAOperationCreate(allocator, XADeleteAllOperationTypeID, sizeof(XADeleteAllOperationObject),
                          XADeleteAllOperationPerform)));
    if (!operation) {
        return nullptr;
    }
    // Marks the operation as one that changes attributes, before any caller can see it.
    XAOperationSetWritesAttributes(operation.get());
    return operation.leak();
}

void XAJobAddDeleteAllOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    // This reference ends with the function, so the job needs its own.
    auto operation =
        CFRef<XADeleteAllOperationRef>::adopt(XADeleteAllOperationCreate(CFGetAllocator(job)));
    if (!operation || !XAJobAppendOperation(job, operation.get())) {
        XAReportFailure(XAJobGetOutput(job), arguments[0], nullptr, XAOutcome::OutOfMemory());
    }
}
