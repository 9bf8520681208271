// A class made the way the program's own classes are, whose finalizer counts its calls.
#pragma once

#include <vector>

#include "runtime/CFArray.h"
#include "runtime/XAClassSupport.h"

typedef const struct XATestObjectInstance *XATestObjectRef;

XA_DECLARE_CLASS(XATestObject)
// A second class of the same shape, to tell the classes' descriptions apart.
XA_DECLARE_CLASS(XATestOther)

// Registers both classes, once per run.
void XATestRegisterClasses();
// A new instance of XATestObject (or XATestOther) holding nothing; NULL when memory fails.
XATestObjectRef XATestObjectCreate(CFAllocatorRef allocator);
XATestObjectRef XATestOtherCreate(CFAllocatorRef allocator);
// Retains held (if any) and keeps it until the finalizer releases it.
void XATestObjectSetHeld(XATestObjectRef object, CFTypeRef held);

// What the next finalizer does besides counting; each of the faults makes a debug build abort.
enum class XATestFinalizeFault { None, RetainSelf, ReleaseSelf };
extern XATestFinalizeFault gXATestFinalizeFault;
// The instances finalized so far, in order (addresses only; the memory is gone).
extern std::vector<const void *> gXATestFinalized;
