#include "engine/XAOperation.h"

static XAOperationFields *XAOperationGetFields(XAOperationRef operation) {
    return const_cast<XAOperationFields *>(static_cast<const XAOperationFields *>(operation));
}

Boolean XAOperationInitPerform(XAOperationRef operation, XAOperationPerformCallBack callBack) {
    auto *cell = static_cast<XAOperationPerformCallBack *>(CFAllocatorAllocate(
        CFGetAllocator(operation), sizeof(XAOperationPerformCallBack), 0));
    if (cell == nullptr) {
        return false;
    }
    *cell = callBack;
    XAOperationGetFields(operation)->perform = cell;
    return true;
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

XA_DEFINE_CLASS(XAOperation)
