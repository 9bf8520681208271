// What an attribute record holds, read straight from its fields: the tests look at the snapshot,
// which the program itself never reads.
#pragma once

#include "snapshot/XAAttribute.h"
#include "snapshot/XAAttributeObject.h"

// Lent, without a new reference.
inline CFStringRef XAAttributeGetName(XAAttributeRef record) {
    return record->name;
}
inline CFStringRef XAAttributeGetValue(XAAttributeRef record) {
    return record->value;
}
inline CFDataRef XAAttributeGetData(XAAttributeRef record) {
    return record->data;
}
