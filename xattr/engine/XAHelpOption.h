// The command lines of one argument that ask about the program itself rather than files.
#pragma once

// "--help", "-h" and "--version" as the only argument: prints the usage text, or the program's
// name and version, on standard output, and returns true. False for every other command line,
// which is then read as usual.
bool XAPrintHelpOrVersion(int argc, const char *const argv[]);
