// Turning a command-line path into the path string that an entry keeps.
#pragma once

#include "runtime/CFString.h"
#include "runtime/XAOutcome.h"

// The argument as typed when it names something; for a name that does not exist, the current
// directory, a slash and the argument is echoed on standard output, and is the result when the
// argument is relative (an absolute one is kept as typed). NULL when the argument is
// unusable: empty, a status query failing for another reason, bytes that are not UTF-8, no
// current directory, or no memory. *why (when why is not NULL) then says which: Refused for an
// empty argument or one that is not UTF-8, Failed with the errno of the failed call (ENOENT for
// a name that does not exist and is not UTF-8), or OutOfMemory.
CFStringRef XACreateResolvedPath(const char *argument, XAOutcome *why = nullptr);
