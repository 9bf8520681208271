// The one-line diagnostics of this program on standard error, "xattr: <file>[: <key>]: <why>".
#pragma once

#include "engine/XAOutput.h"
#include "runtime/CFString.h"

// Writes a message to standard error in printf style, after what standard output holds, so
// that the two read in the order things happened when they go to one place.
template <typename... Args> void XAPrintError(const char *format, Args... args) {
    XAOutputPrint(XAOutputStream::Messages, format, args...);
}
// file may be a path string or NULL; key NULL leaves the key out.
void XAReportFailure(CFStringRef path, const char *key, const char *why);
// The same with the path as bytes.
void XAReportFailureForBytes(const char *path, const char *key, const char *why);
