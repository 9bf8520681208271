#include "engine/XAOperation.h"

#include <cstring>

#include "engine/XADiagnostics.h"
#include "platform/XAPlatformXattr.h"
#include "runtime/CFData.h"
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

Boolean XAOperationStoreQualifiedKey(CFAllocatorRef allocator, const char *typedKey,
                                     CFStringRef *key) {
    XAMallocHolder name(XAPlatformCopyAttributeName(typedKey));
    if (!name) {
        return false;
    }
    // No key for bytes that are not UTF-8 (the operation then does nothing), but a string that
    // could not be had for memory fails the creation.
    if (!XAStringIsWellFormedUTF8(name.get())) {
        *key = nullptr;
        return true;
    }
    *key = CFStringCreateWithCString(allocator, name.get(), kCFStringEncodingUTF8);
    return *key != nullptr;
}

CFDataRef XAOperationCreateQualifiedKeyBytes(CFAllocatorRef allocator, const char *typedKey) {
    XAMallocHolder name(XAPlatformCopyAttributeName(typedKey));
    if (!name) {
        return nullptr;
    }
    return CFDataCreate(allocator, name.get<const uint8_t>(),
                        static_cast<CFIndex>(std::strlen(name.get()) + 1));
}

Boolean XAOperationPerform(XAOperationRef operation, int descriptor, CFStringRef path) {
    XAOperationPerformCallBack *cell = XAOperationGetFields(operation)->perform;
    if (cell == nullptr) {
        return false;
    }
    return (*cell)(operation, descriptor, path);
}

void XAOperationFinalize(CFTypeRef operation) {
    XAOperationFields *fields = XAOperationGetFields(operation);
    if (fields->perform != nullptr) {
        CFAllocatorDeallocate(CFGetAllocator(operation), fields->perform);
        fields->perform = nullptr;
    }
}

XA_DEFINE_CLASS(XAOperation);

Boolean XAOperationStoreKeyAndBytes(CFAllocatorRef allocator, const char *typedKey,
                                    CFStringRef *key, CFDataRef *keyBytes) {
    if (!XAOperationStoreQualifiedKey(allocator, typedKey, key)) {
        return false;
    }
    if (*key == nullptr) {
        *keyBytes = XAOperationCreateQualifiedKeyBytes(allocator, typedKey);
        if (*keyBytes == nullptr) {
            return false;
        }
    }
    return true;
}

char *XAOperationCopyKeyReporting(CFStringRef key, CFDataRef keyBytes, CFStringRef path) {
    char *bytes = XACopyUTF8String(key);
    if (bytes != nullptr) {
        return bytes;
    }
    if (key == nullptr) {
        XAReportFailure(path, reinterpret_cast<const char *>(CFDataGetBytePtr(keyBytes)),
                        "key is not valid UTF-8");
    } else {
        XAReportFailure(path, nullptr, "out of memory");
    }
    return nullptr;
}
