#include "operations/XASetOperation.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAPath.h"
#include "operations/XAAttributeFailureReason.h"
#include "operations/XAValueSources.h"
#include "platform/XAPlatformXattr.h"
#include "reading/XAOpenForReading.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"

struct XASetOperationObject {
    XAOperationFields operation;
    CFStringRef key;
    CFDataRef keyBytes; // the name's bytes, only when they are not UTF-8 (key is then NULL)
    CFDataRef data;
};

// The longest key, in bytes as typed, that the set option takes.
static constexpr size_t XASetOperationKeyMax = 128;

static XASetOperationObject *XASetOperationGetFields(CFTypeRef operation) {
    return const_cast<XASetOperationObject *>(static_cast<const XASetOperationObject *>(operation));
}

static void XASetOperationFinalize(CFTypeRef cf) {
    XASetOperationObject *operation = XASetOperationGetFields(cf);
    XAReleaseField(&operation->key);
    XAReleaseField(&operation->keyBytes);
    XAReleaseField(&operation->data);
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XASetOperation);

// A refused write is reported; the run goes on with the next operation either way.
static Boolean XASetOperationPerform(XAOperationRef cf, int descriptor, CFStringRef path) {
    const XASetOperationObject *operation = XASetOperationGetFields(cf);
    XAMallocHolder key(XAOperationCopyKeyReporting(operation->key, operation->keyBytes, path));
    if (!key) {
        return false;
    }
    // Neither the create nor the replace bit: the attribute is made or its whole value replaced.
    if (XAPlatformSetXattr(descriptor, key.get(), CFDataGetBytePtr(operation->data),
                           static_cast<size_t>(CFDataGetLength(operation->data)), 0, 0) != 0) {
        XAReportFailure(path, key.get(), XAAttributeFailureReason(errno, key.get()));
    }
    return false;
}

// Reports that the value source of key (as typed) at path gave no value.
static void XASetOperationReportNoValue(const char *path, const char *typedKey, const char *why) {
    XAMallocHolder name(XAPlatformCopyAttributeName(typedKey));
    XAReportFailureForBytes(path, name ? name.get() : typedKey, why);
}

static void XASetOperationReportNoValue(CFStringRef path, const char *typedKey, const char *why) {
    XAMallocHolder bytes(XACopyUTF8String(path));
    XASetOperationReportNoValue(bytes ? bytes.get() : "(unnamed file)", typedKey, why);
}

// A new set operation for key (as typed, taken in the platform's namespace) holding data.
static XASetOperationRef XASetOperationCreateWithData(CFAllocatorRef allocator, const char *key,
                                                      CFDataRef data) {
    auto operation =
        CFRef<XASetOperationRef>::adopt(static_cast<XASetOperationRef>(XAOperationCreate(
            allocator, XASetOperationTypeID, sizeof(XASetOperationObject), XASetOperationPerform)));
    // The key is absent when its bytes are not UTF-8: the operation then does nothing.
    if (!operation) {
        return nullptr;
    }
    XASetOperationObject *fields = XASetOperationGetFields(operation.get());
    if (!XAOperationStoreKeyAndBytes(allocator, key, &fields->key, &fields->keyBytes)) {
        return nullptr;
    }
    fields->data = static_cast<CFDataRef>(CFRetain(data));
    return operation.leak();
}

// As XASetOperationCreateWithData; a failure (only memory can fail) is reported against the
// value's source at path, since the parser reports only sources that gave no value.
static XASetOperationRef XASetOperationCreateWithDataOrReport(CFAllocatorRef allocator,
                                                              const char *key, CFDataRef data,
                                                              CFStringRef path) {
    XASetOperationRef operation = XASetOperationCreateWithData(allocator, key, data);
    if (operation == nullptr) {
        XASetOperationReportNoValue(path, key, "out of memory");
    }
    return operation;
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

XASetOperationRef XASetOperationCreateWithContentsOfPath(CFAllocatorRef allocator, const char *key,
                                                         CFStringRef path) {
    XAOutcome why = XAOutcome::Refused("no value");
    auto data = CFRef<CFDataRef>::adopt(XACreateDataWithContentsOfPath(path, &why));
    if (!data) {
        XASetOperationReportNoValue(path, key, why.reason());
        return nullptr;
    }
    return XASetOperationCreateWithDataOrReport(allocator, key, data.get(), path);
}

XASetOperationRef XASetOperationCreateWithCopyFromPath(CFAllocatorRef allocator, const char *key,
                                                       CFStringRef path) {
    XAOutcome why = XAOutcome::Refused("no value");
    XAMallocHolder name(XAPlatformCopyAttributeName(key));
    if (!name) {
        XASetOperationReportNoValue(path, key, "out of memory");
        return nullptr;
    }
    int descriptor = XAOpenPathForReading(path, &why);
    if (descriptor < 0) {
        XASetOperationReportNoValue(path, key, why.reason());
        return nullptr;
    }
    auto data =
        CFRef<CFDataRef>::adopt(XAAttributeCopyValueData(allocator, descriptor, name.get(), &why));
    close(descriptor);
    if (!data) {
        XASetOperationReportNoValue(path, key, why.reason());
        return nullptr;
    }
    return XASetOperationCreateWithDataOrReport(allocator, key, data.get(), path);
}

// Appends a new operation (an owned reference, or NULL) to the job and gives up the reference.
static void XAJobAppendSetOperation(XAJobRef job, XASetOperationRef created, const char *option,
                                    const char *key) {
    auto operation = CFRef<XASetOperationRef>::adopt(created);
    if (!operation || !XAJobAppendOperation(job, operation.get())) {
        XAPrintError("xattr: %s: %s: out of memory\n", option, key);
    }
}

void XAJobAddSetOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    const char *key = arguments[1];
    size_t length = std::strlen(key);
    if (length > XASetOperationKeyMax) {
        XAPrintError("Error: Attribute Key Too Long!\n");
        XAPrintError("invalid key:\t[%s]\nlength:\t[%u characters]\n", key,
                     static_cast<unsigned>(length));
        return;
    }
    XAJobAppendSetOperation(job,
                            XASetOperationCreateWithValue(CFGetAllocator(job), key, arguments[2]),
                            arguments[0], key);
}

typedef XASetOperationRef (*XASetOperationPathCreator)(CFAllocatorRef allocator, const char *key,
                                                       CFStringRef path);

// The shared shape of the set-data and copy options: key and path, the path resolved as file
// arguments are, the operation made by creator when the path yields a value.
static void XAJobAddPathOperation(XAJobRef job, const char *const arguments[],
                                  XASetOperationPathCreator creator) {
    const char *key = arguments[1];
    const char *argument = arguments[2];
    XAOutcome why = XAOutcome::Refused("no value");
    auto path = CFRef<CFStringRef>::adopt(XACreateResolvedPath(argument, &why));
    if (!path) {
        XASetOperationReportNoValue(argument, key, why.reason());
        return;
    }
    XASetOperationRef operation = creator(CFGetAllocator(job), key, path.get());
    if (operation != nullptr) {
        XAJobAppendSetOperation(job, operation, arguments[0], key);
    }
}

void XAJobAddSetDataOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    XAJobAddPathOperation(job, arguments, XASetOperationCreateWithContentsOfPath);
}

void XAJobAddCopyOperation(XAJobRef job, const char *const arguments[], int32_t /*layout*/) {
    XAJobAddPathOperation(job, arguments, XASetOperationCreateWithCopyFromPath);
}
