// What a command line asks for as a whole, read from its options before anything acts: the
// settings. The first pass fills it without side effects; the argument loop, the run and the
// operations read it from the job.
#pragma once

#include <cstdint>
#include <span>

struct XAOptionRow;

struct XAPlan {
    // The switches of the setting options on the line: each one's bits, or-ed together.
    uint32_t switches = 0;
    // False once a setting refused its operands: the command line is then unusable.
    bool usable = true;
};

// The first pass over the options of argv[1..argc-1] (up to the first file, or an option that
// lacks its operands), collecting every setting row's switches and operands into *plan.
// Operations and stand-alone options are passed over; nothing is printed or made.
void XAPlanRead(std::span<const XAOptionRow> rows, int argc, const char *const argv[],
                XAPlan *plan);
