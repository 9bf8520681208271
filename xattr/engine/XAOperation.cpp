/*
 * Makes operations and runs them through a call-back held in a separately allocated cell. Creation
 * fills the cell, both list loops reach it through the single dispatch function, and finalization
 * gives it back, so an operation must have its cell before it is performed.
 */
#include "engine/XAOperation.h"

#include <cstdlib>

#include "platform/XAPlatformXattr.h"
#include "runtime/CFRef.h"
#include "runtime/XAString.h"

// The cast holds only because every operation's instance begins with XAOperationFields; it also
// drops the const of the reference so that the fields can be set.
static XAOperationFields *XAOperationGetFields(XAOperationRef operation) {
    return const_cast<XAOperationFields *>(static_cast<const XAOperationFields *>(operation));
}

Boolean XAOperationInitPerform(XAOperationRef operation, XAOperationPerformCallBack callBack) {
    // Taken from the operation's own allocator, because the finalizer returns it to that same one.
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
    // The runtime adds its header itself, so only the bytes beyond it are asked for: 40 in all
    // with a 16-byte header would ask for 24.
    auto operation = CFRef<CFTypeRef>::adopt(CFRuntimeCreateInstance(
        allocator, typeID, static_cast<CFIndex>(instanceSize - sizeof(CFRuntimeBase)), nullptr));
    // When only the cell fails, the CFRef releases the half-made instance on return.
    if (!operation || !XAOperationInitPerform(operation.get(), callBack)) {
        return nullptr;
    }
    return operation.leak();
}

// With the prefix "user.", a typed "color" becomes "user.color".
char *XAOperationCopyAttributeName(const char *typedKey) {
    return XACopyJoinedBytes(XAPlatformAttributeNamePrefix(typedKey), typedKey);
}

XAOutcome XAOperationStoreQualifiedKey(const char *typedKey, char **key) {
    *key = XAOperationCopyAttributeName(typedKey);
    return *key != nullptr ? XAOutcome::Done() : XAOutcome::OutOfMemory();
}

void XAOperationFreeKey(char **key) {
    std::free(*key);
    *key = nullptr;
}

void XAOperationSetWritesAttributes(XAOperationRef operation) {
    XAOperationGetFields(operation)->writes = true;
}

Boolean XAOperationWritesAttributes(XAOperationRef operation) {
    return XAOperationGetFields(operation)->writes;
}

Boolean XAOperationPerform(XAOperationRef operation, const XAPlan &plan, const XATarget &target,
                           XAOutput &output) {
    XAOperationPerformCallBack *cell = XAOperationGetFields(operation)->perform;
    if (cell == nullptr) {
        return false;
    }
    return (*cell)(operation, plan, target, output);
}

void XAOperationsPerform(CFArrayRef operations, const XAPlan &plan, const XATarget &target,
                         XAOutput &output) {
    CFIndex count = CFArrayGetCount(operations);
    // Results are ignored, so an operation that returns false does not keep the later ones from
    // running.
    for (CFIndex index = 0; index < count && !output.ended(); ++index) {
        XAOperationPerform(CFArrayGetValueAtIndex(operations, index), plan, target, output);
    }
}

void XAOperationsPerformWriting(CFArrayRef operations, const XAPlan &plan, const XATarget &target,
                                XAOutput &output) {
    CFIndex count = CFArrayGetCount(operations);
    for (CFIndex index = 0; index < count && !output.ended(); ++index) {
        XAOperationRef operation = CFArrayGetValueAtIndex(operations, index);
        // Of a list followed by a delete, only the delete runs, provided it was marked as writing.
        if (XAOperationWritesAttributes(operation)) {
            XAOperationPerform(operation, plan, target, output);
        }
    }
}

void XAOperationFinalize(CFTypeRef operation) {
    XAOperationFields *fields = XAOperationGetFields(operation);
    // The cell is null when its allocation failed during creation.
    if (fields->perform != nullptr) {
        CFAllocatorDeallocate(CFGetAllocator(operation), fields->perform);
        fields->perform = nullptr;
    }
}

XA_DEFINE_CLASS(XAOperation);
