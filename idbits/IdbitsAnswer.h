// The steps that live mode and report mode share once the report stream is open: parse,
// search, and the ten lines.
#pragma once

#include "IdbitsOutput.h"
#include "IdbitsSerial.h"
#include "IdbitsStream.h"

// Reads the report that stream holds and looks for deviceName in it; the stream is closed
// right after parsing, before the search.
IdbitsFinding IdbitsReadSerial(IdbitsStream *stream, const char *deviceName);

// Prints the ten lines for finding's serial (null: none found), frees the serial and returns
// 0. Without an answer, one line on standard error instead and 1: when the report could not be
// read (source names it in the line), when memory ran out (the serial could be wrong), or
// when the lines cannot be written.
int IdbitsPrintAnswer(IdbitsFinding *finding, const char *source, IdbitsOutput &output);
