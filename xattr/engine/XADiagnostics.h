// The one-line diagnostics of this program on standard error, "xattr: <file>[: <key>]: <why>".
#pragma once

#include "runtime/CFString.h"

// file may be a path string or NULL; key NULL leaves the key out.
void XAReportFailure(CFStringRef path, const char *key, const char *why);
// The same with the path as bytes.
void XAReportFailureForBytes(const char *path, const char *key, const char *why);
