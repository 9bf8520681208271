// The option rows of the command line, one for each group of spellings, in the fixed order in
// which the argument loop offers every position to them: set, set-data, copy, list, get,
// delete, then the options beyond the usage text (the value and dump operations, restore, and
// the settings). The entry point hands them to the job; the argument loop, the help text and the
// completion test all read them. The six named parsers of the parser contract are kept here,
// each over its own rows.
#pragma once

#include <cstdint>
#include <span>

#include "engine/XAJob.h"
#include "engine/XAOptionRow.h"

// How a get or list option shows its values; the other options leave it at human.
enum XAOptionLayout : int32_t { XAOptionLayoutHuman = 0, XAOptionLayoutParseable = 1 };

// The rows, in parser order.
std::span<const XAOptionRow> XAOptionTableRows();

// The parser contract of the job (engine/XAOptionRow.h), each over the rows of its option:
// 0 when arguments[0] spells none of them.
int XAJobParseSetOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseSetDataOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseCopyOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseListOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseGetOption(XAJobRef job, int count, const char *const arguments[]);
int XAJobParseDeleteOption(XAJobRef job, int count, const char *const arguments[]);

// Registers the operation classes, in the program's order: remove, set, get, list, then
// get-value, dump, copy-all, delete-all and restore.
void XAOperationsRegisterClasses(void);
