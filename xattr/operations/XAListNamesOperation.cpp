/*
 * Lists the attribute names of each file without their values. The creator builds one operation,
 * joins it to the job's JSON line when the plan asks for JSON, and hands it to the job. On each
 * file the perform function reads the name list, filters it by the plan's patterns, and either
 * prints the names or adds them to that line.
 */
#include "operations/XAListNamesOperation.h"

#include <cstring>

#include "engine/XADiagnostics.h"
#include "operations/XAJSONLineOperation.h"
#include "operations/XAValueRendering.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFRef.h"

// The common fields come first because XAOperationCreate and XAOperationFinalize work on the
// object without knowing this type.
struct XAListNamesOperationObject {
    XAOperationFields operation;
    XAJSONLineOperationRef json; // with --json: the line the names go to, lent by the job
};

static XAListNamesOperationObject *XAListNamesOperationGetFields(CFTypeRef operation) {
    return const_cast<XAListNamesOperationObject *>(
        static_cast<const XAListNamesOperationObject *>(operation));
}

static void XAListNamesOperationFinalize(CFTypeRef cf) {
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XAListNamesOperation);

// The names alone: no value is read, so an empty or unreadable one is listed like any other.
static Boolean XAListNamesOperationPerform(XAOperationRef cf, const XAPlan &plan,
                                           const XATarget &target, XAOutput &output) {
    const XAListNamesOperationObject *operation = XAListNamesOperationGetFields(cf);
    // The header goes out before the names are read, so a file whose list cannot be read still
    // shows it. Without --json this relies on json being null in a new operation.
    if (operation->json == nullptr) {
        XAPrintHeaderLine(output, target.path(), XAOptionLayoutHuman);
    }
    XANameList names;
    if (!XAReadNameListReporting(target, output, &names)) {
        return false;
    }
    XAForEachName(names, [&](const char *name) {
        if (plan.names.matches(name) && operation->json != nullptr) {
            XAJSONLineAdd(operation->json, plan, target, output, name);
        } else if (plan.names.matches(name)) {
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
    // The reference is released when this function ends, so the job needs one of its own to keep
    // the operation.
    auto operation =
        CFRef<XAListNamesOperationRef>::adopt(XAListNamesOperationCreate(CFGetAllocator(job)));
    if (operation && XAJobGetPlan(job).has(XAPlanJSON)) {
        // The names alone; the line holds values when another printing operation shows them.
        XAListNamesOperationGetFields(operation.get())->json = XAJobJoinJSONLine(job, false);
    }
    // An operation without its line is not stored: its null json would make it print plain text
    // although JSON was asked for.
    if (!operation || (XAJobGetPlan(job).has(XAPlanJSON) &&
                       XAListNamesOperationGetFields(operation.get())->json == nullptr)) {
        XAReportFailure(XAJobGetOutput(job), arguments[0], nullptr, XAOutcome::OutOfMemory());
        return;
    }
    XAJobSetNamesOperation(job, operation.get());
}
