// Reading an indented report into a tree.
#pragma once

#include <cstdio>

#include "ReportNode.h"

// True when line, after its leading whitespace, holds a colon: a line that becomes a node.
// A null line is no entry.
bool ReportLineIsEntry(const char *line);

// True for the six whitespace characters of the POSIX locale, whatever the locale says.
bool ReportIsSpace(char c);

// Reads stream to its end (or its first failed read) and inserts one node per entry line,
// starting with start as the current node (the top node of a fresh tree). Lines arrive in
// pieces of at most 255 characters; each piece counts as a line of its own. A node that
// cannot be allocated is left out, its line skipped. The stream is neither closed nor
// repositioned. Does nothing when stream or start is null.
void ReportParse(FILE *stream, ReportNode *start);
