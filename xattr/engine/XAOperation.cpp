#include "engine/XAOperation.h"

#include "engine/XADiagnostics.h"
#include "platform/XAPlatformXattr.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"

static XAOperationFields *XAOperationGetFields(XAOperationRef operation) {
    return const_cast<XAOperationFields *>(static_cast<const XAOperationFields *>(operation));
}

Boolean XAOperationInitPerform(XAOperationRef operation, XAOperationPerformCallBack callBack) {
    auto *cell = static_cast<XAOperationPerformCallBack *>(
        CFAllocatorAllocate(CFGetAllocator(operation), sizeof(XAOperationPerformCallBack), 0));
    if (cell == nullptr) {
        return false;
    }
    *cell = callBack;
    XAOperationGetFields(operation)->perform = cell;
    return true;
}

CFTypeRef XAOperationCreate(CFAllocatorRef allocator, CFTypeID typeID, size_t instanceSize,
                            XAOperationPerformCallBack callBack) {
    auto operation = CFRef<CFTypeRef>::adopt(CFRuntimeCreateInstance(
        allocator, typeID, static_cast<CFIndex>(instanceSize - sizeof(CFRuntimeBase)), nullptr));
    if (!operation || !XAOperationInitPerform(operation.get(), callBack)) {
        return nullptr;
    }
    return operation.leak();
}

char *XAOperationCopyAttributeName(const char *typedKey) {
    return XACopyJoinedBytes(XAPlatformAttributeNamePrefix(typedKey), typedKey);
}

XAOutcome XAOperationStoreQualifiedKey(CFAllocatorRef allocator, const char *typedKey,
                                       CFStringRef *key) {
    XAMallocHolder name(XAOperationCopyAttributeName(typedKey));
    if (!name) {
        return XAOutcome::OutOfMemory();
    }
    *key = XAStringCreateWithNameBytes(allocator, name.get());
    return *key != nullptr ? XAOutcome::Done() : XAOutcome::OutOfMemory();
}

char *XAOperationCopyKeyReporting(CFStringRef key, const XATarget &target, XAOutput &output) {
    char *bytes = XACopyUTF8String(key);
    if (bytes == nullptr) {
        XAReportFailure(output, target.path(), CFStringGetCStringPtr(key, kCFStringEncodingUTF8),
                        "out of memory");
    }
    return bytes;
}

Boolean XAOperationPerform(XAOperationRef operation, const XATarget &target, XAOutput &output) {
    XAOperationPerformCallBack *cell = XAOperationGetFields(operation)->perform;
    if (cell == nullptr) {
        return false;
    }
    return (*cell)(operation, target, output);
}

void XAOperationsPerform(CFArrayRef operations, const XATarget &target, XAOutput &output) {
    CFIndex count = CFArrayGetCount(operations);
    for (CFIndex index = 0; index < count; ++index) {
        XAOperationPerform(CFArrayGetValueAtIndex(operations, index), target, output);
    }
}

void XAOperationFinalize(CFTypeRef operation) {
    XAOperationFields *fields = XAOperationGetFields(operation);
    if (fields->perform != nullptr) {
        CFAllocatorDeallocate(CFGetAllocator(operation), fields->perform);
        fields->perform = nullptr;
    }
}

XA_DEFINE_CLASS(XAOperation);
