/*
 * Reads one named attribute of each target and writes its value to the results, or hands it to the
 * job's JSON line. The creator stores the qualified key, joins the JSON line when the plan asks
 * for one, and appends the operation to the job. Performing it reads the value directly by key,
 * without listing names, and sorts the outcome into absent, unreadable, empty or read before
 * choosing the output form.
 */
#include "operations/XAGetValueOperation.h"

#include "engine/XADiagnostics.h"
#include "operations/XAJSONLineOperation.h"
#include "operations/XAReadFailureReport.h"
#include "operations/XAValueRendering.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFRef.h"

struct XAGetValueOperationObject {
    XAOperationFields operation;
    char *key;                   // the qualified attribute name
    XAJSONLineOperationRef json; // with --json: the line the value goes to, lent by the job
};

static XAGetValueOperationObject *XAGetValueOperationGetFields(CFTypeRef operation) {
    return const_cast<XAGetValueOperationObject *>(
        static_cast<const XAGetValueOperationObject *>(operation));
}

// Also runs for an operation dropped halfway through creation, when its key could not be stored.
// The json line is borrowed, so it is not released here.
static void XAGetValueOperationFinalize(CFTypeRef cf) {
    XAGetValueOperationObject *operation = XAGetValueOperationGetFields(cf);
    XAOperationFreeKey(&operation->key);
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XAGetValueOperation);

// The user asked for the value's bytes, so a file without the attribute is a failure; an
// empty value writes nothing in text (its encoded form otherwise) and is none.
static Boolean XAGetValueOperationPerform(XAOperationRef cf, const XAPlan &plan,
                                          const XATarget &target, XAOutput &output) {
    const XAGetValueOperationObject *operation = XAGetValueOperationGetFields(cf);
    XAValue value;
    XAOutcome outcome = XAReadValue(target, operation->key, 0, 0, &value);
    if (outcome.kind == XAOutcomeKind::Absent) {
        XAReportFailure(output, target.path(), operation->key,
                        XAOutcome::Refused("no such attribute"));
        return false;
    }
    // An empty value is an outcome of its own for which done() is false, so it has to be let
    // through by name.
    if (!outcome.done() && outcome.kind != XAOutcomeKind::Empty) {
        XAReportReadFailure(output, target.path(), operation->key, outcome);
        return false;
    }
    // value.length is used only after a completed read; an empty value counts as zero bytes.
    const size_t length = outcome.done() ? static_cast<size_t>(value.length) : 0;
    if (operation->json != nullptr) {
        // The bytes are already read, so they are passed on instead of having the line read them
        // again. A name already on the line is not added twice.
        XAJSONLineAddValue(operation->json, plan, target, operation->key, value.data(), length);
        return false;
    }
    if (plan.encoding == XAValueEncoding::Text) {
        output.text(XAOutputStream::Results, reinterpret_cast<const char *>(value.data()), length);
        return false;
    }
    XAPrintValue(output, value.data(), static_cast<CFIndex>(length), plan.encoding);
    output.literal(XAOutputStream::Results, "\n");
    return false;
}

XAGetValueOperationRef XAGetValueOperationCreate(CFAllocatorRef allocator, const char *key) {
    auto operation = CFRef<XAGetValueOperationRef>::adopt(static_cast<XAGetValueOperationRef>(
        XAOperationCreate(allocator, XAGetValueOperationTypeID, sizeof(XAGetValueOperationObject),
                          XAGetValueOperationPerform)));
    if (!operation) {
        return nullptr;
    }
    XAGetValueOperationObject *fields = XAGetValueOperationGetFields(operation.get());
    // The reference is given up to the caller only once the key is stored; otherwise the CFRef
    // releases the unfinished operation.
    return XAOperationStoreQualifiedKey(key, &fields->key).done() ? operation.leak() : nullptr;
}

void XAJobAddGetValueOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    const XAPlan &plan = XAJobGetPlan(job);
    auto operation = CFRef<XAGetValueOperationRef>::adopt(
        XAGetValueOperationCreate(CFGetAllocator(job), arguments[1]));
    XAGetValueOperationObject *fields =
        operation ? XAGetValueOperationGetFields(operation.get()) : nullptr;
    if (fields != nullptr && plan.has(XAPlanJSON)) {
        // Joining also counts this operation among the line's printers, and from two printers on
        // the line keeps its names to catch repeats.
        fields->json = XAJobJoinJSONLine(job, true);
    }
    // A missing line under --json must count as a failure: with json left NULL, the operation
    // would print the bare value instead.
    if (fields == nullptr || (plan.has(XAPlanJSON) && fields->json == nullptr) ||
        !XAJobAppendOperation(job, operation.get())) {
        XAReportFailure(XAJobGetOutput(job), arguments[0], arguments[1], XAOutcome::OutOfMemory());
    }
}
