// The restore: reads a dump (ours or one the common tools wrote) as a stream and sets each
// attribute on the file of the "# file:" line before it, one call an attribute. Paths are used
// as written (relative ones from the current directory), never resolved as command-line paths;
// names are taken in the platform's namespace as typed keys are.
#pragma once

#include "engine/XAOutput.h"
#include "engine/XAPlan.h"

// The run of --restore: the dump at the path arguments[1] ("-": standard input), once; links
// are acted on themselves under --no-dereference.
void XARestoreRun(const char *const arguments[], const XAPlan &plan, XAOutput &output);
