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
// A new record of the attribute called name that target reaches, loaded as XAAttributeLoad loads
// one, or NULL when it does not load or memory for the record (from allocator) fails. The record
// is one block that holds the value's and the name's bytes, the value read straight into it; its
// name, value and data are made from them (in the default allocator) by XAAttributeMakeFields.
XAAttributeRef XAAttributeCreateLoaded(CFAllocatorRef allocator, const XATarget &target,
                                       const char *name);
// Makes the fields of a record from XAAttributeCreateLoaded from the bytes it holds, for a reader
// of its fields (nothing in a run is one); a field whose object cannot be made (no memory, or a
// name that is not well-formed UTF-8) stays empty, and a field that a setter stored is kept. Does
// nothing the second time.
void XAAttributeMakeFields(XAAttributeRef record);
