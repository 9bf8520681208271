// The fields of an attribute record: the record's own file and the tests that look inside one
// share them; nothing else in the program reads a record.
#pragma once

#include <cstdint>

#include "runtime/CFData.h"
#include "runtime/CFRuntime.h"
#include "runtime/CFString.h"
#include "snapshot/XAAttribute.h"

// A record that a snapshot reads (XAAttributeCreateLoaded) holds its value and name in the bytes
// right after its fields, in one block of its allocator: the value, a NUL, the name and a NUL.
// Its three objects are made from them when first asked for (XAAttributeMakeFields), as nothing
// in a run asks for them and a snapshot keeps a record for every attribute of every file named.
struct XAAttributeObject {
    CFRuntimeBase base;
    CFStringRef name;
    CFStringRef value;
    CFDataRef data;
    uint32_t valueLength; // of the bytes held after the fields
    uint8_t unmade;       // the fields still to be made from them
};
