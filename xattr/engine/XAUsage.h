// The usage text, and the help text that follows it with the options it does not name.
#pragma once

#include <span>

#include "engine/XAOptionRow.h"
#include "engine/XAOutput.h"

// Writes the usage text on the results stream.
void XAPrintUsage(XAOutput &output);
// Writes the usage text, then the help line of every row that has one, in row order.
void XAPrintHelp(XAOutput &output, std::span<const XAOptionRow> rows);
