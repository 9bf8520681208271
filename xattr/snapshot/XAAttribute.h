// One record of a file entry's attribute snapshot: name, value as text, and raw value.
#pragma once

#include "platform/XATarget.h"
#include "runtime/CFData.h"
#include "runtime/CFString.h"
#include "runtime/XAClassSupport.h"

typedef const struct XAAttributeObject *XAAttributeRef;

XA_DECLARE_CLASS(XAAttribute)

XAAttributeRef XAAttributeCreate(CFAllocatorRef allocator);
// Setters retain the new object (if any), release the old one (if any), then store; NULL empties.
void XAAttributeSetName(XAAttributeRef record, CFStringRef name);
void XAAttributeSetValue(XAAttributeRef record, CFStringRef value);
void XAAttributeSetData(XAAttributeRef record, CFDataRef data);
void XAAttributeClear(XAAttributeRef record);
// Reads the attribute called name from descriptor into the record; false when it does not load.
Boolean XAAttributeLoad(XAAttributeRef record, int descriptor, const char *name);
// The same from whatever file target reaches.
Boolean XAAttributeLoadFromTarget(XAAttributeRef record, const XATarget &target, const char *name);
