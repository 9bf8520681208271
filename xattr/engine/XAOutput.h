#pragma once

// Sets up standard output for the run: line by line on a terminal, in large blocks otherwise
// (a listing of many files is then written with few system calls).
void XAOutputInit(void);

// Writes out what standard output still holds; a write that failed (a full disk, a closed
// pipe) is reported on standard error, so that lost output never passes for success.
void XAOutputFinish(void);
