// Turning a command-line path into the path string that an entry keeps.
#pragma once

#include "engine/XAOutput.h"
#include "engine/XAPlan.h"
#include "platform/XAOutcome.h"
#include "platform/XATarget.h"
#include "runtime/CFRef.h"
#include "runtime/CFString.h"
#include "runtime/XAMallocHolder.h"

// A resolved command-line path: the path string, and what to echo on standard output for it.
struct XAResolvedPath {
    CFRef<CFStringRef> path; // set exactly when outcome is done
    XAMallocHolder echo;     // the joined path, NUL ended, for a name that does not exist
    XAOutcome outcome;
};

// The argument as typed when it names something; for a name that does not exist, the echo is
// the current directory, a slash and the argument, and the path is that joined text when the
// argument is relative (an absolute one is kept as typed). The path keeps the bytes exactly,
// UTF-8 or not. No path when the argument is unusable, and the outcome says why: Refused for an
// empty argument, Failed with the errno of the failed call (a status query failing other than
// with ENOENT, no current directory), or OutOfMemory. Prints nothing: the caller writes the
// echo, if any, first.
// A final link is followed for the status query; with XAFinalLink::ActOn it is not (lstat), so
// a dangling link names a file.
XAResolvedPath XAResolvePath(const char *argument, XAFinalLink link = XAFinalLink::Follow);
// The path of XAResolvePath alone, or NULL.
CFStringRef XACreateResolvedPath(const char *argument);
// Writes the echo of resolved, if it has one, and a newline on the results stream; nothing when
// plan writes machine output, where the run's message for the path is its one line.
void XAPrintResolvedPathEcho(XAOutput &output, const XAPlan &plan, const XAResolvedPath &resolved);
