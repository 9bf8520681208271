// The whole idbits program, apart from its entry point.
#pragma once

#include <cstdio>

// Runs idbits with its command line: no argument reads the live report of the system below
// liveRoot; "DEVICE REPORT [ignored...]" reads the saved report (or standard input for "-")
// and looks for DEVICE. Prints the ten lines to out and returns 0; with exactly one argument,
// without a readable report, or when memory ran out while reading or searching it (the answer
// could be wrong), writes one line to err and returns 1.
int IdbitsMain(int argc, char **argv, const char *liveRoot, FILE *out, FILE *err);
