/*
 * Turns the command line into one run of the program and returns its exit status. The argument
 * count decides first: none or a single known option leads to live mode or a usage text, while two
 * or more select a search in a saved report. Every branch writes through the one IdbitsOutput that
 * the entry function builds over the two given streams.
 */
#include "IdbitsMain.h"

#include <cerrno>
#include <cstring>

#include "IdbitsAnswer.h"
#include "IdbitsLiveMode.h"
#include "IdbitsOutput.h"
#include "IdbitsUsage.h"

namespace {

int runReportMode(const char *deviceName, const char *path, IdbitsOutput &output) {
    IdbitsStream stream{};
    if (!IdbitsOpenSavedReport(path, &stream)) {
        output.say("%s: %s", path, strerror(errno));
        return 1;
    }
    IdbitsFinding finding = IdbitsReadSerial(&stream, deviceName);
    // The path serves here only as the name of the source in messages.
    return IdbitsPrintAnswer(&finding, strcmp(path, "-") == 0 ? "standard input" : path, output);
}

int runCommand(int argc, char **argv, const IdbitsMachine &machine, IdbitsOutput &output) {
    if (argc <= 1) {
        return IdbitsRunLiveMode(machine, IdbitsLiveForm::Lines, output);
    }
    if (argc == 2) {
        if (strcmp(argv[1], "--report") == 0) {
            return IdbitsRunLiveMode(machine, IdbitsLiveForm::Report, output);
        }
        if (strcmp(argv[1], "--json") == 0) {
            return IdbitsRunLiveMode(machine, IdbitsLiveForm::JSON, output);
        }
        if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
            return IdbitsPrintHelp(output);
        }
        if (strcmp(argv[1], "--version") == 0) {
            return IdbitsPrintVersion(output);
        }
        return IdbitsComplainOfUsage(output);
    }
    // Options count only when alone: "--json x" searches report x for a device called "--json".
    return runReportMode(argv[1], argv[2], output);
}

} // namespace

int IdbitsMain(int argc, char **argv, const IdbitsMachine &machine, FILE *out, FILE *err) {
    IdbitsOutput output(out, err);
    return runCommand(argc, argv, machine, output);
}
