// The stream a report is read from, and how it is put away again.
#pragma once

#include <cstddef>
#include <cstdio>

#include "ReportParse.h"

struct IdbitsStream {
    FILE *file;        // the report, open for reading
    char *text;        // the buffer behind a stream read from memory, or null; freed on close
    size_t length;     // the bytes of text
    bool closeFile;    // false for standard input, which is left open
    ReportLines lines; // a saved report is read in pieces; text that this program wrote, whole
};

// Opens the saved report at path for reading; "-" reads standard input. Returns false, with
// errno set, when the file cannot be opened or is a directory.
bool IdbitsOpenSavedReport(const char *path, IdbitsStream *stream);

// Opens a stream that reads length bytes of text, a malloc'ed buffer that the stream then owns
// (also when this fails), with its lines whole however long. Returns false, with errno set, when
// the stream cannot be made.
bool IdbitsOpenTextStream(char *text, size_t length, IdbitsStream *stream);

// Closes the stream (standard input excepted) and frees what it owns. Safe to call twice.
void IdbitsCloseStream(IdbitsStream *stream);
