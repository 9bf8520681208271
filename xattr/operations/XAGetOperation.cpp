#include "operations/XAGetOperation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "operations/XAAttributeFailureReason.h"
#include "operations/XAJSONLineOperation.h"
#include "operations/XAValueRendering.h"
#include "platform/XAPlatformXattr.h"
#include "runtime/CFRef.h"
#include "runtime/XAString.h"

struct XAGetOperationObject {
    XAOperationFields operation;
    char *key; // the qualified attribute name
    int32_t parseable;
    XAJSONLineOperationRef json; // with --json: the line the get adds to, lent by the job
};

static XAGetOperationObject *XAGetOperationGetFields(CFTypeRef operation) {
    return const_cast<XAGetOperationObject *>(static_cast<const XAGetOperationObject *>(operation));
}

static void XAGetOperationFinalize(CFTypeRef cf) {
    XAGetOperationObject *operation = XAGetOperationGetFields(cf);
    XAOperationFreeKey(&operation->key);
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XAGetOperation);

// The read of a value is offered exactly its queried size.
static constexpr size_t XAGetOfferedSlack = 0;

static Boolean XAGetOperationPerform(XAOperationRef cf, const XAPlan &plan, const XATarget &target,
                                     XAOutput &output) {
    const XAGetOperationObject *operation = XAGetOperationGetFields(cf);
    const char *key = operation->key;
    if (operation->json == nullptr) {
        XAPrintHeaderLine(output, target.path(), operation->parseable);
    }
    // No file can have an attribute whose name the system refuses as too long; say so, as a
    // set of that name does, where a missing key stays quiet.
    const char *tooLong = XAAttributeNameLengthPhrase(key);
    if (tooLong != nullptr) {
        XAReportFailure(output, target.path(), key, XAOutcome::Refused(tooLong));
        return false;
    }
    XANameList names;
    if (!XAReadNameListReporting(target, output, &names)) {
        return false;
    }
    // Only a name the list reports is printed; the walk goes on past a match.
    XAForEachName(names, [&](const char *name) {
        if (std::strcmp(name, key) == 0 && operation->json != nullptr) {
            XAJSONLineAdd(operation->json, plan, target, output, name);
        } else if (std::strcmp(name, key) == 0) {
            XAPrintAttribute(target, output, name, XAGetOfferedSlack, operation->parseable,
                             XANameWidthUnpadded, plan.encoding);
        }
        return true;
    });
    return false;
}

XAGetOperationRef XAGetOperationCreateWithKey(CFAllocatorRef allocator, const char *key) {
    auto operation =
        CFRef<XAGetOperationRef>::adopt(static_cast<XAGetOperationRef>(XAOperationCreate(
            allocator, XAGetOperationTypeID, sizeof(XAGetOperationObject), XAGetOperationPerform)));
    if (!operation ||
        !XAOperationStoreQualifiedKey(key, &XAGetOperationGetFields(operation.get())->key).done()) {
        return nullptr;
    }
    return operation.leak();
}

void XAGetOperationSetParseable(XAGetOperationRef operation, int32_t flag) {
    XAGetOperationGetFields(operation)->parseable = flag;
}

void XAJobAddGetOperation(XAJobRef job, const char *const arguments[], int32_t layout) {
    auto operation = CFRef<XAGetOperationRef>::adopt(
        XAGetOperationCreateWithKey(CFGetAllocator(job), arguments[1]));
    const XAPlan &plan = XAJobGetPlan(job);
    XAGetOperationObject *fields = operation ? XAGetOperationGetFields(operation.get()) : nullptr;
    if (fields != nullptr && plan.has(XAPlanJSON)) {
        fields->json = XAJobJoinJSONLine(job, true);
    }
    if (fields == nullptr || (plan.has(XAPlanJSON) && fields->json == nullptr) ||
        !XAJobAppendOperation(job, operation.get())) {
        XAReportFailure(XAJobGetOutput(job), arguments[0], arguments[1], XAOutcome::OutOfMemory());
        return;
    }
    XAGetOperationSetParseable(operation.get(), layout);
}
