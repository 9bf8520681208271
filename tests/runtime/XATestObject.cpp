/*
 * Defines two runtime classes that share one instance layout and one finalizing routine, so that
 * tests can watch objects being destroyed. Creating either kind registers both classes first. An
 * instance may own one other object; its finalizer logs the address, carries out a requested
 * fault, then releases that object.
 */
#include "XATestObject.h"

#include <utility>

struct XATestObjectInstance {
    CFRuntimeBase base;
    CFTypeRef held;
};

XATestFinalizeFault gXATestFinalizeFault = XATestFinalizeFault::None;
std::vector<const void *> gXATestFinalized;

static void XATestObjectFinalize(CFTypeRef cf) {
    gXATestFinalized.push_back(cf);
    XATestObjectInstance *object = static_cast<XATestObjectInstance *>(const_cast<void *>(cf));
    // Taking the fault resets it to None before anything else runs, so it strikes one finalizer
    // only, even when releasing held finalizes another test object.
    const XATestFinalizeFault fault =
        std::exchange(gXATestFinalizeFault, XATestFinalizeFault::None);
    if (fault == XATestFinalizeFault::RetainSelf) {
        CFRetain(cf);
    } else if (fault == XATestFinalizeFault::ReleaseSelf) {
        CFRelease(cf);
    }
    if (object->held != nullptr) {
        CFRelease(object->held);
        object->held = nullptr;
    }
}

static void XATestOtherFinalize(CFTypeRef cf) {
    XATestObjectFinalize(cf);
}

XA_DEFINE_CLASS(XATestObject);
XA_DEFINE_CLASS(XATestOther);

void XATestRegisterClasses() {
    if (XATestObjectTypeID == kCFRuntimeNotATypeID) {
        XATestObjectRegisterClass();
        XATestOtherRegisterClass();
    }
}

static XATestObjectRef Create(CFAllocatorRef allocator, CFTypeID typeID) {
    return static_cast<XATestObjectRef>(CFRuntimeCreateInstance(
        allocator, typeID, sizeof(XATestObjectInstance) - sizeof(CFRuntimeBase), nullptr));
}

XATestObjectRef XATestObjectCreate(CFAllocatorRef allocator) {
    XATestRegisterClasses();
    return Create(allocator, XATestObjectTypeID);
}

XATestObjectRef XATestOtherCreate(CFAllocatorRef allocator) {
    XATestRegisterClasses();
    return Create(allocator, XATestOtherTypeID);
}

void XATestObjectSetHeld(XATestObjectRef object, CFTypeRef held) {
    XATestObjectInstance *instance = const_cast<XATestObjectInstance *>(object);
    // Retained before the old object is released: if both are the same object and this is its last
    // reference, releasing first would destroy it.
    if (held != nullptr) {
        CFRetain(held);
    }
    if (instance->held != nullptr) {
        CFRelease(instance->held);
    }
    instance->held = held;
}
