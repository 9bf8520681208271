// The steps that live mode and report mode share once the report stream is open: parse,
// search, and the ten lines.
#pragma once

#include <cstdio>

#include "IdbitsStream.h"

// The serial found in the report that stream holds for deviceName, or null; the stream is
// closed right after parsing, before the search. The caller frees the serial.
char *IdbitsCopySerialOfStream(IdbitsStream *stream, const char *deviceName);

// Prints the ten lines for serial (null: none found) to out, frees serial and returns 0. When
// the tree code ran out of memory since failuresBefore was read (the answer could be wrong),
// or the lines cannot be written, writes one line to err instead and returns 1.
int IdbitsPrintAnswer(char *serial, long failuresBefore, FILE *out, FILE *err);

// Flushes out; returns 0, or 1 after one line on err when what was written to it is lost.
int IdbitsFinishOutput(FILE *out, FILE *err);
