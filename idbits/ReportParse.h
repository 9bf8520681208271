// Reading an indented report into a tree.
#pragma once

#include <cstdio>

#include "ReportNode.h"

// True when line, after its leading whitespace, holds a colon: a line that becomes a node.
// A null line is no entry.
bool ReportLineIsEntry(const char *line);

// True for the six whitespace characters of the POSIX locale, whatever the locale says.
bool ReportIsSpace(char c);

// How the lines of a stream are read: in pieces of at most 255 characters, each piece a line
// of its own (a saved report), or whole however long they are (a report this program wrote).
enum class ReportLines { InPieces, Whole };

// What a parse met besides the lines it read.
struct ReportParseOutcome {
    int readError;    // 0 when reading stopped at the end of the stream, else why a read failed
    bool outOfMemory; // a line, or its key or value, was left out for want of memory
};

// Reads stream to its end (or its first failed read) and inserts one node per entry line,
// starting with start as the current node (the top node of a fresh tree). A node that cannot
// be allocated is left out, its line skipped. The stream is neither closed nor repositioned.
// Does nothing when stream or start is null.
ReportParseOutcome ReportParseLines(FILE *stream, ReportNode *start, ReportLines lines);

// ReportParseLines in pieces of 255 characters, with its outcome passed over: the end of the
// stream and a failed read are not told apart.
void ReportParse(FILE *stream, ReportNode *start);
