#include "operations/XAListOperation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAOutput.h"
#include "operations/XAJSONLineOperation.h"
#include "operations/XAValueRendering.h"
#include "runtime/CFRef.h"
#include "runtime/XAString.h"

struct XAListOperationObject {
    XAOperationFields operation;
    int32_t parseable;
    XAJSONLineOperationRef json; // with --json: the line the list adds to, lent by the job
};

static XAListOperationObject *XAListOperationGetFields(CFTypeRef operation) {
    return const_cast<XAListOperationObject *>(
        static_cast<const XAListOperationObject *>(operation));
}

static void XAListOperationFinalize(CFTypeRef cf) {
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XAListOperation);

// The read of a value is offered one byte more than its queried size.
static constexpr size_t XAListOfferedSlack = 1;

// The width of the longest name shown, as shown (display columns on a terminal, bytes
// elsewhere); every such name counts, readable or not.
static int XAListOperationNameWidth(const XANamePatterns &shown, const XAOutput &output,
                                    const XANameList &names) {
    size_t width = 0;
    XAForEachName(names, [&](const char *name) {
        if (shown.matches(name)) {
            width = std::max(width, output.shownColumns(XAOutputStream::Results, name));
        }
        return true;
    });
    return static_cast<int>(width);
}

// The list with --json: every name shown added to the file's line.
static void XAListOperationAddToLine(const XAListOperationObject *operation, const XAPlan &plan,
                                     const XATarget &target, XAOutput &output) {
    XANameList names;
    if (!XAReadNameListReporting(target, output, &names)) {
        return;
    }
    XAForEachName(names, [&](const char *name) {
        if (plan.names.matches(name)) {
            XAJSONLineAdd(operation->json, plan, target, output, name);
        }
        return true;
    });
}

// Every name is shown that the plan's patterns let through (every name when none was given).
static Boolean XAListOperationPerform(XAOperationRef cf, const XAPlan &plan, const XATarget &target,
                                      XAOutput &output) {
    const XAListOperationObject *operation = XAListOperationGetFields(cf);
    if (operation->json != nullptr) {
        XAListOperationAddToLine(operation, plan, target, output);
        return false;
    }
    XAPrintHeaderLine(output, target.path(), operation->parseable);
    XANameList names;
    if (!XAReadNameListReporting(target, output, &names)) {
        return false;
    }
    int width = XAListOperationNameWidth(plan.names, output, names);
    XAForEachName(names, [&](const char *name) {
        if (plan.names.matches(name)) {
            XAPrintAttribute(target, output, name, XAListOfferedSlack, operation->parseable, width,
                             plan.encoding);
        }
        return true;
    });
    return false;
}

XAListOperationRef XAListOperationCreate(CFAllocatorRef allocator) {
    return static_cast<XAListOperationRef>(XAOperationCreate(
        allocator, XAListOperationTypeID, sizeof(XAListOperationObject), XAListOperationPerform));
}

void XAListOperationSetParseable(XAListOperationRef operation, int32_t flag) {
    XAListOperationGetFields(operation)->parseable = flag;
}

void XAJobAddListOperation(XAJobRef job, const char *const arguments[], int32_t layout) {
    auto operation = CFRef<XAListOperationRef>::adopt(XAListOperationCreate(CFGetAllocator(job)));
    if (!operation) {
        XAReportFailure(XAJobGetOutput(job), arguments[0], nullptr, XAOutcome::OutOfMemory());
        return;
    }
    XAListOperationSetParseable(operation.get(), layout);
    const XAPlan &plan = XAJobGetPlan(job);
    if (plan.has(XAPlanJSON)) {
        XAJSONLineOperationRef line = XAJobJoinJSONLine(job, true);
        if (line == nullptr) {
            XAReportFailure(XAJobGetOutput(job), arguments[0], nullptr, XAOutcome::OutOfMemory());
            return;
        }
        XAListOperationGetFields(operation.get())->json = line;
    }
    XAJobSetListOperation(job, operation.get());
}
