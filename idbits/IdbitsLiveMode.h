// Live mode: the serial of the disk that holds "/" on this machine, or the report it is
// looked up in.
#pragma once

#include "IdbitsMachine.h"
#include "IdbitsOutput.h"

// What live mode writes: the ten lines, the live report, or the answer as one JSON object.
enum class IdbitsLiveForm { Lines, Report, JSON };

// Prints the ten lines for the root disk of machine. When no serial is found, one line on
// standard error says what "/" is on and why. Returns 0, or 1 after one line on standard error
// when the report cannot be made, memory ran out or standard output cannot be written.
// With IdbitsLiveForm::Report, prints the live report instead and names on standard error the
// device it would be searched for. With IdbitsLiveForm::JSON, prints the answer as IdbitsJSON.h
// says, and the reason in it when there is no serial; the line on standard error and the
// status stay those of the ten lines.
int IdbitsRunLiveMode(const IdbitsMachine &machine, IdbitsLiveForm form, IdbitsOutput &output);
