// The restore: reads a dump (ours or one the common tools wrote) as a stream and sets
// each attribute on the file of the "# file:" line before it, one call an attribute. Paths are
// resolved a folder at a time (operations/XARestoreResolver.h): as written (relative ones from
// the current directory), or all below the --root folder; never as command-line paths. Names are
// taken in the platform's namespace as typed keys are.
#pragma once

#include "engine/XAOutput.h"
#include "engine/XAPlan.h"

// The run of --restore: the dump at the path arguments[1] ("-": standard input), once; links
// are acted on themselves under --no-dereference, and the paths taken below the plan's root
// when it has one.
void XARestoreRun(const char *const arguments[], const XAPlan &plan, XAOutput &output);
// The settler of --root: arguments[1] is the folder every path of a restore is taken below.
bool XAPlanSettleRoot(XAPlan *plan, const char *const arguments[]);
