// Turning a command-line path into the path string that an entry keeps.
#pragma once

#include "runtime/CFString.h"

// The argument as typed when it names something; for a name that does not exist, the current
// directory, a slash and the argument is echoed on standard output, and is the result when the
// argument is relative (an absolute one is kept as typed). NULL when the argument is
// unusable: empty, a status query failing for another reason, bytes that are not UTF-8, no
// current directory, or no memory.
CFStringRef XACreateResolvedPath(const char *argument);
