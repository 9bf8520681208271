#include "engine/XAOperation.h"

#include <cstring>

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

XAOutcome XAOperationStoreQualifiedKey(CFAllocatorRef allocator, const char *typedKey,
                                       CFStringRef *key) {
    XAMallocHolder name(XAPlatformCopyAttributeName(typedKey));
    if (!name) {
        return XAOutcome::OutOfMemory();
    }
    if (!XAStringIsWellFormedUTF8(name.get())) {
        return XAOutcome::Done();
    }
    *key = CFStringCreateWithCString(allocator, name.get(), kCFStringEncodingUTF8);
    return *key != nullptr ? XAOutcome::Done() : XAOutcome::OutOfMemory();
}

// The bytes of the name that typedKey stands for, its NUL included; NULL when memory fails.
static CFDataRef XAOperationCreateQualifiedKeyBytes(CFAllocatorRef allocator,
                                                    const char *typedKey) {
    XAMallocHolder name(XAPlatformCopyAttributeName(typedKey));
    if (!name) {
        return nullptr;
    }
    return CFDataCreate(allocator, name.get<const uint8_t>(),
                        static_cast<CFIndex>(std::strlen(name.get()) + 1));
}

XAOutcome XAOperationStoreKeyAndBytes(CFAllocatorRef allocator, const char *typedKey,
                                      CFStringRef *key, CFDataRef *keyBytes) {
    XAOutcome stored = XAOperationStoreQualifiedKey(allocator, typedKey, key);
    if (!stored.done() || *key != nullptr) {
        return stored;
    }
    *keyBytes = XAOperationCreateQualifiedKeyBytes(allocator, typedKey);
    return *keyBytes != nullptr ? XAOutcome::Done() : XAOutcome::OutOfMemory();
}

char *XAOperationCopyKeyReporting(CFStringRef key, CFDataRef keyBytes, const XATarget &target,
                                  XAOutput &output) {
    char *bytes = XACopyUTF8String(key);
    if (bytes != nullptr) {
        return bytes;
    }
    if (key == nullptr) {
        XAReportFailure(output, target.path(),
                        reinterpret_cast<const char *>(CFDataGetBytePtr(keyBytes)),
                        "key is not valid UTF-8");
    } else {
        XAReportFailure(output, target.path(), nullptr, "out of memory");
    }
    return nullptr;
}

Boolean XAOperationPerform(XAOperationRef operation, const XATarget &target, XAOutput &output) {
    XAOperationPerformCallBack *cell = XAOperationGetFields(operation)->perform;
    if (cell == nullptr) {
        return false;
    }
    return (*cell)(operation, target, output);
}

void XAOperationFinalize(CFTypeRef operation) {
    XAOperationFields *fields = XAOperationGetFields(operation);
    if (fields->perform != nullptr) {
        CFAllocatorDeallocate(CFGetAllocator(operation), fields->perform);
        fields->perform = nullptr;
    }
}

XA_DEFINE_CLASS(XAOperation);
