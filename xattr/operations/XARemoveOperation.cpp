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
    CFStringRef key;
};

static XARemoveOperationObject *XARemoveOperationGetFields(CFTypeRef operation) {
    return const_cast<XARemoveOperationObject *>(
        static_cast<const XARemoveOperationObject *>(operation));
}

static void XARemoveOperationFinalize(CFTypeRef cf) {
    XARemoveOperationObject *operation = XARemoveOperationGetFields(cf);
    XAReleaseField(&operation->key);
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XARemoveOperation);

// A refused removal is reported, except for an attribute the file lacks, or one of a name that
// it cannot hold at all (the system then refuses the removal too): the file ends as asked.
static Boolean XARemoveOperationPerform(XAOperationRef cf, const XATarget &target,
                                        XAOutput &output) {
    const XARemoveOperationObject *operation = XARemoveOperationGetFields(cf);
    XAMallocHolder key(XAOperationCopyKeyReporting(operation->key, target, output));
    if (!key) {
        return false;
    }
    if (target.removeValue(key.get()) != 0) {
        const int error = errno;
        if (error != XA_ENOATTR && !(error == EPERM && !target.mayHold(key.get()))) {
            XAReportFailure(output, target.path(), key.get(),
                            XAAttributeFailureReason(error, key.get()));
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
    if (!XAOperationStoreQualifiedKey(allocator, key,
                                      &XARemoveOperationGetFields(operation.get())->key)
             .done()) {
        return nullptr;
    }
    XAOperationSetWritesAttributes(operation.get());
    return operation.leak();
}

void XAJobAddRemoveOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    auto operation = CFRef<XARemoveOperationRef>::adopt(
        XARemoveOperationCreateWithKey(CFGetAllocator(job), arguments[1]));
    if (!operation || !XAJobAppendOperation(job, operation.get())) {
        XAPrintError(XAJobGetOutput(job), "xattr: %s: %s: out of memory\n", arguments[0],
                     arguments[1]);
    }
}
