// The command lines of one argument that ask about the program itself rather than files.
#pragma once

#include <span>

#include "engine/XAOptionRow.h"
#include "engine/XAOutput.h"

// "--help", "-h" and "--version" as the only argument: prints the help text (the usage text and
// the lines of the rows beyond it), or the program's name and version, on the results stream,
// and returns true. False for every other command line, which is then read as usual.
bool XAPrintHelpOrVersion(XAOutput &output, std::span<const XAOptionRow> rows, int argc,
                          const char *const argv[]);
