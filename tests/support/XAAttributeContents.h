// What an attribute record holds, read straight from its fields: the tests look at the snapshot,
// which the program itself never reads.
#pragma once

#include "snapshot/XAAttribute.h"
#include "snapshot/XAAttributeObject.h"

// Lent, without a new reference; a snapshot's record makes them first from the bytes it holds.
inline CFStringRef XAAttributeGetName(XAAttributeRef record) {
    XAAttributeMakeFields(record);
    return record->name;
}
inline CFStringRef XAAttributeGetValue(XAAttributeRef record) {
    XAAttributeMakeFields(record);
    return record->value;
}
inline CFDataRef XAAttributeGetData(XAAttributeRef record) {
    XAAttributeMakeFields(record);
    return record->data;
}
