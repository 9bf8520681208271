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
    const XANamePatterns *names;
};

static XADeleteAllOperationObject *XADeleteAllOperationGetFields(CFTypeRef operation) {
    return const_cast<XADeleteAllOperationObject *>(
        static_cast<const XADeleteAllOperationObject *>(operation));
}

static void XADeleteAllOperationFinalize(CFTypeRef cf) {
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XADeleteAllOperation);

// Each name taken is removed; one already gone is as asked, any other refusal is reported and
// the rest are still removed.
static Boolean XADeleteAllOperationPerform(XAOperationRef cf, const XATarget &target,
                                           XAOutput &output) {
    const XADeleteAllOperationObject *operation = XADeleteAllOperationGetFields(cf);
    XANameList names;
    if (!XAReadNameListReporting(target, output, &names)) {
        return false;
    }
    XAForEachName(names, [&](const char *name) {
        if (XANamesTakeForChange(*operation->names, name) && target.removeValue(name) != 0 &&
            errno != XA_ENOATTR) {
            XAReportFailure(output, target.path(), name, XAAttributeFailureReason(errno, name));
        }
        return true;
    });
    return false;
}

XADeleteAllOperationRef XADeleteAllOperationCreate(CFAllocatorRef allocator,
                                                   const XANamePatterns *names) {
    auto operation = CFRef<XADeleteAllOperationRef>::adopt(static_cast<XADeleteAllOperationRef>(
        XAOperationCreate(allocator, XADeleteAllOperationTypeID, sizeof(XADeleteAllOperationObject),
                          XADeleteAllOperationPerform)));
    if (!operation) {
        return nullptr;
    }
    XADeleteAllOperationGetFields(operation.get())->names = names;
    XAOperationSetWritesAttributes(operation.get());
    return operation.leak();
}

void XAJobAddDeleteAllOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    auto operation = CFRef<XADeleteAllOperationRef>::adopt(
        XADeleteAllOperationCreate(CFGetAllocator(job), &XAJobGetPlan(job).names));
    if (!operation || !XAJobAppendOperation(job, operation.get())) {
        XAPrintError(XAJobGetOutput(job), "xattr: %s: out of memory\n", arguments[0]);
    }
}
