#pragma once

// Sets up standard output for the run: line by line on a terminal, in large blocks otherwise
// (a listing of many files is then written with few system calls).
void XAOutputInit(void);
