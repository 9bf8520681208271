// The whole idbits program, apart from its entry point.
#pragma once

#include <cstdio>

// Runs idbits with its command line: no argument reads the live report of the system below
// liveRoot; "DEVICE REPORT [ignored...]" reads the saved report (or standard input for "-")
// and looks for DEVICE. Prints the ten lines to out and returns 0; with exactly one argument,
// or without a readable report, writes one line to err and returns 1.
int IdbitsMain(int argc, char **argv, const char *liveRoot, FILE *out, FILE *err);
