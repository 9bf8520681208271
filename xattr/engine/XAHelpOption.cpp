/*
 * Looks up a sole command-line argument in a small table of spellings and prints the answer to the
 * request it stands for. The lookup only classifies; the switch that acts on its result does the
 * printing and tells the caller, by true, that the line has been dealt with.
 */
#include "engine/XAHelpOption.h"

#include <cstring>

#include "engine/XAUsage.h"

namespace {

enum class XAProgramRequest { None, Help, Version };

struct XAProgramRequestRow {
    const char *spelling;
    XAProgramRequest request;
};

// They are no option rows: only the sole argument spells them.
constexpr XAProgramRequestRow kProgramRequests[] = {
    {"--help", XAProgramRequest::Help},
    {"-h", XAProgramRequest::Help},
    {"--version", XAProgramRequest::Version},
};

XAProgramRequest XAProgramRequestOf(int argc, const char *const argv[]) {
    // argc counts the program name too, so "xattr -h" has 2 and is answered, while "xattr -h file"
    // has 3 and is left to the usual reading. Past this test argv[1] is known to exist.
    if (argc != 2) {
        return XAProgramRequest::None;
    }
    for (const XAProgramRequestRow &row : kProgramRequests) {
        if (std::strcmp(row.spelling, argv[1]) == 0) {
            return row.request;
        }
    }
    return XAProgramRequest::None;
}

} // namespace

bool XAPrintHelpOrVersion(XAOutput &output, std::span<const XAOptionRow> rows, int argc,
                          const char *const argv[]) {
    switch (XAProgramRequestOf(argc, argv)) {
    case XAProgramRequest::Help:
        XAPrintHelp(output, rows);
        return true;
    case XAProgramRequest::Version:
        output.print(XAOutputStream::Results, "xattr %s\n", XA_VERSION);
        return true;
    case XAProgramRequest::None:
        break;
    }
    return false;
}
