// One option of the command line, as the argument loop, the first pass and the help text read
// it. Rows are of three kinds: an operation (it makes one operation and needs files), a setting
// (it changes the whole command wherever it stands among the options, makes no operation and
// does not count as one), and a stand-alone option (it needs no files and no operation: a run of
// its own, performed once). The rows themselves are the entry point's to hand in.
#pragma once

#include <cstdint>
#include <span>

#include "engine/XAOutput.h"
#include "engine/XAPlan.h"

typedef const struct XAJobObject *XAJobRef;

enum class XAOptionKind { Operation, Setting, StandAlone };

// Makes what an option asks for, once its operands are all there (arguments[0] is the option as
// typed, its operands follow), and hands it to the job; or reports why it adds nothing.
typedef void (*XAOptionCreator)(XAJobRef job, const char *const arguments[], int32_t layout);
// Stores a setting's operands (arguments as for XAOptionCreator) in the plan, printing nothing;
// false when they are unusable.
typedef bool (*XAOptionSettler)(XAPlan *plan, const char *const arguments[]);
// A stand-alone option's run (arguments as for XAOptionCreator, lent for the whole run): does
// what the option asks under plan, printing to output, once; no file, no operation.
typedef void (*XAOptionRunner)(const char *const arguments[], const XAPlan &plan, XAOutput &output);

struct XAOptionRow {
    XAOptionKind kind;
    int operands;   // the arguments that follow the option
    int32_t layout; // handed to create: how a get or list option shows its values
    // The row's part of the first pass: the switches it sets in the plan (an operation's say
    // what the command writes: machine output, attributes), and a setting's settle (may be
    // NULL) for its operands.
    uint32_t switches;
    const char *spellings[4]; // the texts that select the row, whole and byte for byte; NULL ends
    // Called by the argument loop at the option's place; may be NULL for a setting, and is NULL
    // for a stand-alone option.
    XAOptionCreator create;
    XAOptionSettler settle;
    // A stand-alone option's run, which the job performs when the line is one of them; NULL for
    // the other kinds.
    XAOptionRunner run;
    // The option's line in the help text, its newline included; NULL for the options that the
    // usage text already names.
    const char *help;
};

// Whether argument spells row.
bool XAOptionRowSpelledBy(const XAOptionRow &row, const char *argument);
// The row that argument spells, or NULL.
const XAOptionRow *XAOptionRowsFind(std::span<const XAOptionRow> rows, const char *argument);
// The parser contract for row, which arguments[0] spells: -1 when count is too small for the
// option and its operands, otherwise the row's creator is called (when it has one) and the
// result is the number of arguments taken.
int XAOptionRowParse(const XAOptionRow &row, XAJobRef job, int count,
                     const char *const arguments[]);
