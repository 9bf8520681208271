// Live mode's answer as one JSON object on standard output. Texts that are well-formed UTF-8
// are JSON strings, with '"' and '\' escaped and every code a terminal acts on (C0 and C1
// controls, DEL, the separators and the bidirectional controls) written as \uXXXX; other bytes
// go in base64 under the member's name with "_base64".
#pragma once

#include "IdbitsIdentity.h"
#include "IdbitsOutput.h"
#include "IdbitsSerial.h"

// {"device":…,"serial":…,"form":…,"words":[…]} and a newline for the serial found on device
// (null: "/" is on no disk); frees the serial. Returns 0, or 1 when the line cannot be
// written. A finding without an answer (a report read in part, memory run out) is a failure:
// see IdbitsFailInJSON, the reason naming source.
int IdbitsPrintJSONAnswer(IdbitsFinding *finding, const char *source, const char *device,
                          IdbitsOutput &output);

// The line "idbits: <why>" on standard error and {"device":…,"serial":null,"error":"<why>"}
// on standard output. Returns status, or 1 when standard output cannot be written.
int IdbitsFailInJSON(IdbitsOutput &output, const char *device, int status, const char *why);
