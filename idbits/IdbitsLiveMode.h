// Live mode: the serial of the disk that holds "/" on this machine, or the report it is
// looked up in.
#pragma once

#include "IdbitsMachine.h"
#include "IdbitsOutput.h"

// Prints the ten lines for the root disk of machine. When no serial is found, one line on
// standard error says what "/" is on and why. With reportOnly, prints the live report instead
// and names on standard error the device it would be searched for. Returns 0, or 1 after one
// line on standard error when the report cannot be made, memory ran out or standard output
// cannot be written.
int IdbitsRunLiveMode(const IdbitsMachine &machine, bool reportOnly, IdbitsOutput &output);
