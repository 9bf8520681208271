/*
 * Removes one named attribute from each file. The creator turns the option's operand into an
 * operation that owns the qualified name and is marked as writing attributes, then appends it to
 * the job. The perform function asks the target to remove that name and reports only the failures
 * that leave the file other than as asked.
 */
#include "operations/XARemoveOperation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "operations/XAAttributeFailureReason.h"
#include "platform/XAPlatformXattr.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"

struct XARemoveOperationObject {
    XAOperationFields operation;
    char *key; // the qualified attribute name
};

static XARemoveOperationObject *XARemoveOperationGetFields(CFTypeRef operation) {
    return const_cast<XARemoveOperationObject *>(
        static_cast<const XARemoveOperationObject *>(operation));
}

static void XARemoveOperationFinalize(CFTypeRef cf) {
    XARemoveOperationObject *operation = XARemoveOperationGetFields(cf);
    // This also runs for an object whose key could not be stored, as the create function then
    // releases it half built.
    XAOperationFreeKey(&operation->key);
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XARemoveOperation);

// A refused removal is reported, except for an attribute the file lacks, or one of a name that
// it cannot hold at all (the system then refuses the removal too): the file ends as asked.
static Boolean XARemoveOperationPerform(XAOperationRef cf, const XAPlan & /*plan*/,
                                        const XATarget &target, XAOutput &output) {
    const XARemoveOperationObject *operation = XARemoveOperationGetFields(cf);
    const char *key = operation->key;
    const XAOutcome removed = target.removeValue(key);
    if (!removed.done()) {
        const int error = removed.error;
        // EPERM alone is not enough to stay silent: it is passed over when the target cannot hold
        // such a name, but reported when it can, since the attribute may then still be there.
        if (error != XA_ENOATTR && !(error == EPERM && !target.mayHold(key))) {
            XAReportFailure(output, target.path(), key, XAAttributeFailure(error, key));
        }
    }
    return false;
}

XARemoveOperationRef XARemoveOperationCreateWithKey(CFAllocatorRef allocator, const char *key) {
    auto operation = CFRef<XARemoveOperationRef>::adopt(static_cast<XARemoveOperationRef>(
        XAOperationCreate(allocator, XARemoveOperationTypeID, sizeof(XARemoveOperationObject),
                          XARemoveOperationPerform)));
    if (!operation) {
        return nullptr;
    }
    // The early return releases the new object through its holder; only leak below passes the
    // reference on to the caller.
    if (!XAOperationStoreQualifiedKey(key, &XARemoveOperationGetFields(operation.get())->key)
             .done()) {
        return nullptr;
    }
    XAOperationSetWritesAttributes(operation.get());
    return operation.leak();
}

void XAJobAddRemoveOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    auto operation = CFRef<XARemoveOperationRef>::adopt(
        XARemoveOperationCreateWithKey(CFGetAllocator(job), arguments[1]));
    // Appended and not put in a single slot, so several --delete options each keep their own key.
    // arguments[1] is read unchecked and relies on the row's operand count of 1.
    if (!operation || !XAJobAppendOperation(job, operation.get())) {
        XAReportFailure(XAJobGetOutput(job), arguments[0], arguments[1], XAOutcome::OutOfMemory());
    }
}
