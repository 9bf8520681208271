#include "operations/XASetOperation.h"

#include <cerrno>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAPath.h"
#include "formats/XAValueEncoding.h"
#include "operations/XAAttributeFailureReason.h"
#include "operations/XAValueSources.h"
#include "platform/XAPlatformXattr.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"

struct XASetOperationObject {
    XAOperationFields operation;
    char *key; // the qualified attribute name
    CFDataRef data;
};

// The longest key, in bytes as typed, that the set option takes.
static constexpr size_t XASetOperationKeyMax = 128;

static XASetOperationObject *XASetOperationGetFields(CFTypeRef operation) {
    return const_cast<XASetOperationObject *>(static_cast<const XASetOperationObject *>(operation));
}

static void XASetOperationFinalize(CFTypeRef cf) {
    XASetOperationObject *operation = XASetOperationGetFields(cf);
    XAOperationFreeKey(&operation->key);
    XAReleaseField(&operation->data);
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XASetOperation);

// A refused write is reported; the run goes on with the next operation either way.
static Boolean XASetOperationPerform(XAOperationRef cf, const XAPlan & /*plan*/,
                                     const XATarget &target, XAOutput &output) {
    const XASetOperationObject *operation = XASetOperationGetFields(cf);
    const char *key = operation->key;
    // Neither the create nor the replace bit: the attribute is made or its whole value replaced.
    const XAOutcome written =
        target.setValue(key, CFDataGetBytePtr(operation->data),
                        static_cast<size_t>(CFDataGetLength(operation->data)), 0);
    if (!written.done()) {
        XAReportFailure(output, target.path(), key, XAAttributeFailure(written.error, key));
    }
    return false;
}

// A new set operation for key (as typed, taken in the platform's namespace) holding data.
static XASetOperationRef XASetOperationCreateWithData(CFAllocatorRef allocator, const char *key,
                                                      CFDataRef data) {
    auto operation =
        CFRef<XASetOperationRef>::adopt(static_cast<XASetOperationRef>(XAOperationCreate(
            allocator, XASetOperationTypeID, sizeof(XASetOperationObject), XASetOperationPerform)));
    if (!operation) {
        return nullptr;
    }
    XASetOperationObject *fields = XASetOperationGetFields(operation.get());
    if (!XAOperationStoreQualifiedKey(key, &fields->key).done()) {
        return nullptr;
    }
    fields->data = static_cast<CFDataRef>(CFRetain(data));
    XAOperationSetWritesAttributes(operation.get());
    return operation.leak();
}

XASetOperationRef XASetOperationCreateWithValue(CFAllocatorRef allocator, const char *key,
                                                const char *value) {
    auto data =
        CFRef<CFDataRef>::adopt(CFDataCreate(allocator, reinterpret_cast<const uint8_t *>(value),
                                             static_cast<CFIndex>(std::strlen(value))));
    if (!data) {
        return nullptr;
    }
    return XASetOperationCreateWithData(allocator, key, data.get());
}

// A new set operation for key holding the value that a source made, or why there is none.
static XAMade<XASetOperationRef> XASetOperationMakeWithValueOf(CFAllocatorRef allocator,
                                                               const char *key,
                                                               const XAMade<CFDataRef> &value) {
    if (!value.done()) {
        return XAMade<XASetOperationRef>::Not(value.outcome);
    }
    return XAMade<XASetOperationRef>::Adopting(
        XASetOperationCreateWithData(allocator, key, value.object.get()));
}

XAMade<XASetOperationRef> XASetOperationMakeWithContentsOfPath(CFAllocatorRef allocator,
                                                               const char *key, CFStringRef path) {
    return XASetOperationMakeWithValueOf(allocator, key, XAReadValueFile(path));
}

XASetOperationRef XASetOperationCreateWithContentsOfPath(CFAllocatorRef allocator, const char *key,
                                                         CFStringRef path) {
    return XASetOperationMakeWithContentsOfPath(allocator, key, path).object.leak();
}

XAMade<XASetOperationRef> XASetOperationMakeWithCopyFromPath(CFAllocatorRef allocator,
                                                             const char *key, CFStringRef path) {
    XAMallocHolder name(XAOperationCopyAttributeName(key));
    if (!name) {
        return XAMade<XASetOperationRef>::Not(XAOutcome::OutOfMemory());
    }
    return XASetOperationMakeWithValueOf(allocator, key,
                                         XAReadAttributeValueOfPath(allocator, path, name.get()));
}

XASetOperationRef XASetOperationCreateWithCopyFromPath(CFAllocatorRef allocator, const char *key,
                                                       CFStringRef path) {
    return XASetOperationMakeWithCopyFromPath(allocator, key, path).object.leak();
}

// Appends a new operation (an owned reference, or NULL) to the job and gives up the reference.
static void XAJobAppendSetOperation(XAJobRef job, XASetOperationRef created, const char *option,
                                    const char *key) {
    auto operation = CFRef<XASetOperationRef>::adopt(created);
    if (!operation || !XAJobAppendOperation(job, operation.get())) {
        XAReportFailure(XAJobGetOutput(job), option, key, XAOutcome::OutOfMemory());
    }
}

void XAJobAddSetOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    const char *key = arguments[1];
    size_t length = std::strlen(key);
    if (length > XASetOperationKeyMax) {
        XAPrintError(XAJobGetOutput(job), "Error: Attribute Key Too Long!\n");
        XAPrintError(XAJobGetOutput(job), "invalid key:\t[%s]\nlength:\t[%u characters]\n", key,
                     static_cast<unsigned>(length));
        return;
    }
    const XAValueEncoding encoding = XAJobGetPlan(job).encoding;
    if (encoding == XAValueEncoding::Text) {
        XAJobAppendSetOperation(
            job, XASetOperationCreateWithValue(CFGetAllocator(job), key, arguments[2]),
            arguments[0], key);
        return;
    }
    CFDataRef decoded = nullptr;
    XAOutcome outcome =
        XAValueDecodeArgument(CFGetAllocator(job), encoding, arguments[2], &decoded);
    auto data = CFRef<CFDataRef>::adopt(decoded);
    if (!outcome.done()) {
        XAReportFailure(XAJobGetOutput(job), "--set", key, outcome);
        return;
    }
    XAJobAppendSetOperation(job, XASetOperationCreateWithData(CFGetAllocator(job), key, data.get()),
                            arguments[0], key);
}

// Reports on output that the value source at path (bytes) gave no value for key (as
// typed, shown as the name it stands for).
static void XASetOperationReportNoValue(XAOutput &output, const char *path, const char *typedKey,
                                        XAOutcome why) {
    XAMallocHolder name(XAOperationCopyAttributeName(typedKey));
    XAReportFailure(output, path, name ? name.get() : typedKey, why);
}

typedef XAMade<XASetOperationRef> (*XASetOperationPathMaker)(CFAllocatorRef allocator,
                                                             const char *key, CFStringRef path);

// The shared shape of the set-data and copy options: key and path, the path resolved as file
// arguments are (its echo written first), the operation made by maker when the path yields a
// value, or the reason it does not reported against the path.
static void XAJobAddPathOperation(XAJobRef job, const char *const arguments[],
                                  XASetOperationPathMaker maker) {
    XAOutput &output = XAJobGetOutput(job);
    const char *key = arguments[1];
    const char *argument = arguments[2];
    XAResolvedPath resolved = XAResolvePath(argument);
    XAPrintResolvedPathEcho(output, XAJobGetPlan(job), resolved);
    if (!resolved.outcome.done()) {
        XASetOperationReportNoValue(output, argument, key, resolved.outcome);
        return;
    }
    XAMade<XASetOperationRef> made = maker(CFGetAllocator(job), key, resolved.path.get());
    if (!made.done()) {
        XASetOperationReportNoValue(
            output, CFStringGetCStringPtr(resolved.path.get(), kCFStringEncodingUTF8), key,
            made.outcome);
        return;
    }
    XAJobAppendSetOperation(job, made.object.leak(), arguments[0], key);
}

void XAJobAddSetDataOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    XAJobAddPathOperation(job, arguments, XASetOperationMakeWithContentsOfPath);
}

void XAJobAddCopyOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    XAJobAddPathOperation(job, arguments, XASetOperationMakeWithCopyFromPath);
}
