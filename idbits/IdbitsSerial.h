// Finding the root disk's serial number in a report tree.
#pragma once

#include "ReportNode.h"

// What reading and searching a report gave.
struct IdbitsFinding {
    char *serial;     // a heap copy of the serial that its owner frees, or null for none found
    int readError;    // 0, or why the report could not be read to its end
    bool outOfMemory; // lines or comparisons were lost for want of memory: the serial may be wrong
};

// Finds the first top-level section (a child of root after the top node) holding a
// "bsd name" node whose value begins with deviceName, and copies the nearest "serial number"
// value from there, or else the nearest "serial". No serial when there is no such section, no
// serial near it, or no tree (outOfMemory: it could not be made) or device name.
IdbitsFinding IdbitsFindSerial(ReportNode *root, const char *deviceName);

// IdbitsFindSerial's serial alone, or null.
char *IdbitsCopySerial(ReportNode *root, const char *deviceName);
