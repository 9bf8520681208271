// Finding the root disk's serial number in a report tree.
#pragma once

#include "ReportNode.h"

// Finds the first top-level section (a child of root after the top node) holding a
// "bsd name" node whose value begins with deviceName, and copies the nearest "serial number"
// value from there, or else the nearest "serial". Returns that heap copy, which the caller
// frees, or null when there is no such section, no serial near it, or no tree or device name.
char *IdbitsCopySerial(ReportNode *root, const char *deviceName);
