/*
 * Copies the extended attributes of one source file onto the targets of a job. The source is read
 * once, when XAJobAddCopyAllOperation() builds the operation: the path is resolved, the attributes
 * that pass the name patterns are gathered into pairs, and the operation is appended to the job.
 * XACopyAllOperationPerform() later writes that stored set to a target without going back to the
 * source, so changes made to the source in between are not seen. A failure while reading is
 * reported and leaves the job without the operation, so a partial set is not written.
 */
#include "operations/XACopyAllOperation.h"

#include <cerrno>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAPath.h"
#include "operations/XAAttributeFailureReason.h"
#include "operations/XAValueSettings.h"
#include "platform/XAReachedTarget.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFData.h"
#include "runtime/CFRef.h"
#include "runtime/XAString.h"

struct XACopyAllOperationObject {
    XAOperationFields operation;
    // Name and value in turn: each name's bytes with its NUL, then its value's bytes.
    CFMutableArrayRef pairs;
};

static XACopyAllOperationObject *XACopyAllOperationGetFields(CFTypeRef operation) {
    return const_cast<XACopyAllOperationObject *>(
        static_cast<const XACopyAllOperationObject *>(operation));
}

static void XACopyAllOperationFinalize(CFTypeRef cf) {
    XAReleaseField(&XACopyAllOperationGetFields(cf)->pairs);
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XACopyAllOperation);

static const uint8_t *XACopyAllPairBytes(CFArrayRef pairs, CFIndex index) {
    return CFDataGetBytePtr(static_cast<CFDataRef>(CFArrayGetValueAtIndex(pairs, index)));
}

// The plan goes unused because its name patterns were already applied when the source was read.
static Boolean XACopyAllOperationPerform(XAOperationRef cf, const XAPlan & /*plan*/,
                                         const XATarget &target, XAOutput &output) {
    CFArrayRef pairs = XACopyAllOperationGetFields(cf)->pairs;
    CFIndex count = CFArrayGetCount(pairs);
    // Names sit at even indexes and their values right after them, so four entries are two
    // attributes, starting at 0 and 2.
    for (CFIndex index = 0; index + 1 < count; index += 2) {
        const char *name = reinterpret_cast<const char *>(XACopyAllPairBytes(pairs, index));
        auto value = static_cast<CFDataRef>(CFArrayGetValueAtIndex(pairs, index + 1));
        const XAOutcome written = target.setValue(name, CFDataGetBytePtr(value),
                                                  static_cast<size_t>(CFDataGetLength(value)), 0);
        if (!written.done()) {
            // A refused attribute is reported and the loop goes on, so one that the target cannot
            // take does not hold back the rest.
            XAReportFailure(output, target.path(), name, XAAttributeFailure(written.error, name));
        }
    }
    return false;
}

// Appends length bytes as a new data object to pairs; false when memory fails.
static bool XACopyAllAppendBytes(CFMutableArrayRef pairs, const void *bytes, size_t length) {
    // The array retains what is appended, so the reference held here is dropped on return whether
    // or not the append worked.
    auto data = CFRef<CFDataRef>::adopt(CFDataCreate(
        CFGetAllocator(pairs), static_cast<const uint8_t *>(bytes), static_cast<CFIndex>(length)));
    return data && CFArrayAppendValue(pairs, data.get());
}

// Reads the attributes of source that names lets through into pairs. An attribute gone since
// the list is passed over.
static XAOutcome XACopyAllReadSource(const XATarget &source, const XANamePatterns &names,
                                     CFMutableArrayRef pairs) {
    XANameList list;
    XAOutcome outcome = XAReadNameList(source, &list);
    // A source without attributes is no failure: the operation is made with no pairs and writes
    // nothing.
    if (outcome.kind == XAOutcomeKind::Empty) {
        return XAOutcome::Done();
    }
    XAForEachName(list, [&](const char *name) {
        if (!XANamesTakeForChange(names, name)) {
            return true;
        }
        XAValue value;
        XAOutcome read = XAReadValue(source, name, 0, 0, &value);
        if (read.kind == XAOutcomeKind::Absent) {
            return true;
        }
        // An empty value still counts as a value: it is stored with length 0, so the attribute
        // itself is not lost in the copy.
        if (!read.done() && read.kind != XAOutcomeKind::Empty) {
            // The callback returns just whether to go on, so the reason for stopping is left in
            // the captured outcome.
            outcome = read;
            return false;
        }
        const size_t length = read.done() ? static_cast<size_t>(value.length) : 0;
        // The NUL is stored with the name because XACopyAllOperationPerform() passes these bytes
        // on as a C string. A failure between the two appends leaves a name without a value, but
        // the maker then drops the whole operation.
        if (!XACopyAllAppendBytes(pairs, name, std::strlen(name) + 1) ||
            !XACopyAllAppendBytes(pairs, value.data(), length)) {
            outcome = XAOutcome::OutOfMemory();
            return false;
        }
        return true;
    });
    return outcome;
}

XAMade<XACopyAllOperationRef> XACopyAllOperationMakeFromPath(CFAllocatorRef allocator,
                                                             const char *path,
                                                             const XANamePatterns &names) {
    using Made = XAMade<XACopyAllOperationRef>;
    auto operation = CFRef<XACopyAllOperationRef>::adopt(static_cast<XACopyAllOperationRef>(
        XAOperationCreate(allocator, XACopyAllOperationTypeID, sizeof(XACopyAllOperationObject),
                          XACopyAllOperationPerform)));
    if (!operation) {
        return Made::Not(XAOutcome::OutOfMemory());
    }
    XACopyAllOperationObject *fields = XACopyAllOperationGetFields(operation.get());
    fields->pairs = CFArrayCreateMutable(allocator, 0, &kCFTypeArrayCallBacks);
    if (fields->pairs == nullptr) {
        return Made::Not(XAOutcome::OutOfMemory());
    }
    // A link given as the source is followed, so the attributes come from the file it leads to.
    const XAReachedTarget reached(path, XAFinalLink::Follow);
    if (!reached.outcome().done()) {
        return Made::Not(XAOutcome::Failed(reached.outcome().error));
    }
    XAOutcome read = XACopyAllReadSource(reached.target(), names, fields->pairs);
    if (!read.done()) {
        return Made::Not(read);
    }
    XAOperationSetWritesAttributes(operation.get());
    return Made::Done(std::move(operation));
}

void XAJobAddCopyAllOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    XAOutput &output = XAJobGetOutput(job);
    const char *argument = arguments[1];
    XAResolvedPath resolved = XAResolvePath(argument);
    XAPrintResolvedPathEcho(output, XAJobGetPlan(job), resolved);
    if (!resolved.outcome.done()) {
        XAReportFailure(output, argument, nullptr, resolved.outcome);
        return;
    }
    XAMallocHolder path(XACopyUTF8String(resolved.path.get()));
    if (!path) {
        XAReportFailure(output, argument, nullptr, XAOutcome::OutOfMemory());
        return;
    }
    XAMade<XACopyAllOperationRef> made =
        XACopyAllOperationMakeFromPath(CFGetAllocator(job), path.get(), XAJobGetPlan(job).names);
    if (!made.done()) {
        // Failed carries an errno, which XANameListFailure() puts into words for E2BIG; outcomes
        // of other kinds are reported as they are.
        XAReportFailure(output, path.get(), nullptr,
                        made.outcome.kind == XAOutcomeKind::Failed
                            ? XANameListFailure(made.outcome.error)
                            : made.outcome);
        return;
    }
    if (!XAJobAppendOperation(job, made.object.get())) {
        XAReportFailure(output, arguments[0], nullptr, XAOutcome::OutOfMemory());
    }
}
