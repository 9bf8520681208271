/*
 * Prints the fixed texts through the caller's IdbitsOutput; help and version return what finish
 * gives, a usage complaint always 1.
 */
#include "IdbitsUsage.h"

namespace {

// Shared by help and complaint; carries its own newline.
const char kUsage[] = "usage: idbits [device report]\n";

} // namespace

int IdbitsPrintHelp(IdbitsOutput &output) {
    output.print("%s", kUsage);
    // This stands in print's format position, so a literal percent sign added here must be
    // doubled.
    output.print("  idbits                 live mode: the serial of the disk that holds /\n"
                 "  idbits DEVICE REPORT   report mode: DEVICE's serial in a saved report "
                 "(\"-\": standard input)\n"
                 "  idbits --report        the report that live mode reads, to save\n"
                 "  idbits --json          live mode's answer as one JSON object\n");
    return output.finish();
}

int IdbitsPrintVersion(IdbitsOutput &output) {
    output.print("idbits %s\n", IDBITS_VERSION);
    return output.finish();
}

int IdbitsComplainOfUsage(IdbitsOutput &output) {
    output.complain(kUsage);
    return 1;
}
