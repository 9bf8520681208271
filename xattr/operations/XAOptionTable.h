// The options of the command line, one row each, in the fixed order in which the argument loop
// offers every position to them: set, set-data, copy, list, get, delete. Every spelling of an
// option lives in this table; the engine reaches the operations only through this header.
#pragma once

#include <cstdint>
#include <span>

#include "engine/XAJob.h"

// The named parser that a row belongs to.
enum class XAOptionParser { Set, SetData, Copy, List, Get, Delete };

// How a get or list option shows its values; the other options leave it at human.
enum XAOptionLayout : int32_t { XAOptionLayoutHuman = 0, XAOptionLayoutParseable = 1 };

// Makes the operation of an option whose operands are all there (arguments[0] is the option as
// typed, its operands follow) and hands it to the job, or reports why it adds nothing.
typedef void (*XAOptionCreator)(XAJobRef job, const char *const arguments[], int32_t layout);

struct XAOption {
    XAOptionParser parser;
    const char *spellings[4]; // the texts that select the row, whole and byte for byte; NULL ends
    int operands;             // the arguments that follow the option
    int32_t layout;
    XAOptionCreator create;
};

// The rows, in parser order.
std::span<const XAOption> XAOptionTableRows();

// The argument loop's offer of a position to every row, under the job's parser contract: 0 when
// arguments[0] spells no option, -1 when count is too small for the option and its operands,
// otherwise the option made its operation (or reported why not) and the result is the number of
// arguments it took.
int XAOptionTableParse(XAJobRef job, int count, const char *const arguments[]);

// The six named parsers: the same, over their own rows only.
int XAJobParseSetOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseSetDataOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseCopyOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseListOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseGetOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseDeleteOption(XAJobRef job, int count, const char *const arguments[]);

// What a command line of exactly one argument may ask about the program itself instead of
// naming operations and files: Help for "--help" and "-h", Version for "--version", None for
// every other command line, which the argument loop then reads as usual.
enum class XAProgramRequest { None, Help, Version };
XAProgramRequest XAOptionTableProgramRequest(int argc, const char *const argv[]);

// Registers the four operation classes, in the program's order: remove, set, get, list.
void XAOperationsRegisterClasses(void);
