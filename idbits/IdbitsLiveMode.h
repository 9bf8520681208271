// Live mode: the serial of the disk that holds "/" on this machine, or the report it is
// looked up in.
#pragma once

#include <cstdio>

#include "IdbitsMachine.h"

// Prints the ten lines for the root disk of machine. When no serial is found, one line on err
// says what "/" is on and why. With reportOnly, prints the live report instead and names on
// err the device it would be searched for. Returns 0, or 1 after one line on err when the
// report cannot be made, memory ran out or out cannot be written.
int IdbitsRunLiveMode(const IdbitsMachine &machine, bool reportOnly, FILE *out, FILE *err);
