// The one-line diagnostics of this program on standard error, "xattr: <file>[: <key>]: <why>".
#pragma once

#include "engine/XAOutput.h"
#include "platform/XAOutcome.h"

// Writes a message to the messages stream of output in printf style, after what the results
// stream holds, so that the two read in the order things happened when they go to one place.
template <typename... Args> void XAPrintError(XAOutput &output, const char *format, Args... args) {
    output.print(XAOutputStream::Messages, format, args...);
}
// The line of a failure: "xattr: <path>: <key>: <why>", the reason of why (XAOutcome::reason)
// at the end. path and key NULL leave them out: every message about a file names it, and only
// what acts on no file (a command line that names none) has no path. An option that cannot be
// acted on is named in place of the path, and its operand in place of the key.
void XAReportFailure(XAOutput &output, const char *path, const char *key, XAOutcome why);

// A line of a file that the program reads (a dump), for the failures it led to.
struct XASourceLine {
    const char *source; // the file's name in messages
    long line;          // 1 for its first line
};
// The line of a failure at a line of a file read: "xattr: <source>:<line>: <path>: <key>: <why>",
// path and key left out when NULL as XAReportFailure does, and the reason followed by a space and
// beyond when it is not NULL (the folder that a path would leave).
void XAReportFailureAt(XAOutput &output, XASourceLine at, const char *path, const char *key,
                       XAOutcome why, const char *beyond = nullptr);
