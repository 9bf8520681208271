// What idbits says of itself: the usage line, the help and the version.
#pragma once

#include "IdbitsOutput.h"

// "--help" and "-h": the usage line, then a line for each mode, on standard output. Returns
// the exit status.
int IdbitsPrintHelp(IdbitsOutput &output);

// "--version": the name and the version, on standard output. Returns the exit status.
int IdbitsPrintVersion(IdbitsOutput &output);

// A command line that cannot be used: the usage line on standard error. Returns the status, 1.
int IdbitsComplainOfUsage(IdbitsOutput &output);
