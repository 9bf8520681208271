// The fields of an attribute record: the record's own file and the tests that look inside one
// share them; nothing else in the program reads a record.
#pragma once

#include "runtime/CFData.h"
#include "runtime/CFRuntime.h"
#include "runtime/CFString.h"
#include "snapshot/XAAttribute.h"

struct XAAttributeObject {
    CFRuntimeBase base;
    CFStringRef name;
    CFStringRef value;
    CFDataRef data;
};
