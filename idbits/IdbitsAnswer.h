// The steps that live mode and report mode share once the report stream is open: parse,
// search, and the ten lines.
#pragma once

#include <cstdio>

#include "IdbitsSerial.h"
#include "IdbitsStream.h"

// Reads the report that stream holds and looks for deviceName in it; the stream is closed
// right after parsing, before the search.
IdbitsFinding IdbitsReadSerial(IdbitsStream *stream, const char *deviceName);

// Prints the ten lines for finding's serial (null: none found) to out, frees the serial and
// returns 0. Without an answer, one line on err instead and 1: when the report could not be
// read (source names it in the line), when memory ran out (the serial could be wrong), or
// when the lines cannot be written.
int IdbitsPrintAnswer(IdbitsFinding *finding, const char *source, FILE *out, FILE *err);

// Flushes out; returns 0, or 1 when what was written to it is lost, after one line on err
// unless the reader went away.
int IdbitsFinishOutput(FILE *out, FILE *err);
