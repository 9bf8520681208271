// The whole idbits program, apart from its entry point.
#pragma once

#include <cstdio>

#include "IdbitsMachine.h"

// Runs idbits with its command line. No argument: live mode on machine.
// "--report" alone: the live report itself. "--help" or "-h" alone: the usage and a line for
// each mode, on out; "--version" alone: the name and version.
// "DEVICE REPORT [ignored...]": the saved report (standard input for "-") searched for
// DEVICE. Prints to out and returns 0; with exactly one other argument, without a readable
// report, or when memory ran out while reading or searching it (the answer could be wrong),
// writes one line to err and returns 1.
int IdbitsMain(int argc, char **argv, const IdbitsMachine &machine, FILE *out, FILE *err);
