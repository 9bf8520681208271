// Where idbits writes: its answer and the live report on standard output, its one-line
// messages on standard error. Outside text (serials, names, paths) reaches a terminal with its
// control codes escaped (IdbitsTerminalText.h); pipes and files get its bytes as they are.
#pragma once

#include <cstddef>
#include <cstdio>

class IdbitsOutput {
  public:
    // Each stream escapes when its descriptor is a terminal.
    IdbitsOutput(FILE *out, FILE *err);
    IdbitsOutput(FILE *out, FILE *err, bool outIsTerminal, bool errIsTerminal);

    // Our own words on standard output.
    __attribute__((format(printf, 2, 3))) void print(const char *format, ...);

    // Outside text on standard output; newlines pass as they are when keepNewlines is set.
    void printShown(const char *text, size_t length, bool keepNewlines = false);

    // The line "idbits: <message>" on standard error, after all that standard output holds so
    // far. The whole message is outside text as far as escaping goes: our own words have no
    // code that it changes.
    __attribute__((format(printf, 2, 3))) void say(const char *format, ...);

    // Our own words on standard error as they are (the usage), after standard output.
    void complain(const char *text);

    // Flushes standard output: 0, or 1 when what was written to it is lost, after a line that
    // says why (none when its reader went away).
    int finish();

  private:
    void noteOut(bool written);
    void flushOut();

    FILE *out_;
    FILE *err_;
    bool escapeOut_;
    bool escapeErr_;
    int outError_ = 0; // the reason of the first write to out that failed
};
