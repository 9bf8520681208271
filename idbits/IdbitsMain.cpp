#include "IdbitsMain.h"

#include <cerrno>
#include <cstring>

#include "IdbitsAnswer.h"
#include "IdbitsLiveMode.h"

namespace {

const char kUsage[] = "usage: idbits [device report]\n";

int runReportMode(const char *deviceName, const char *path, FILE *out, FILE *err) {
    IdbitsStream stream{};
    if (!IdbitsOpenSavedReport(path, &stream)) {
        fprintf(err, "idbits: %s: %s\n", path, strerror(errno));
        return 1;
    }
    IdbitsFinding finding = IdbitsReadSerial(&stream, deviceName);
    return IdbitsPrintAnswer(&finding, strcmp(path, "-") == 0 ? "standard input" : path, out, err);
}

} // namespace

int IdbitsMain(int argc, char **argv, const IdbitsMachine &machine, FILE *out, FILE *err) {
    if (argc <= 1) {
        return IdbitsRunLiveMode(machine, false, out, err);
    }
    if (argc == 2) {
        if (strcmp(argv[1], "--report") == 0) {
            return IdbitsRunLiveMode(machine, true, out, err);
        }
        if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
            fputs(kUsage, out);
            return IdbitsFinishOutput(out, err);
        }
        fputs(kUsage, err);
        return 1;
    }
    return runReportMode(argv[1], argv[2], out, err);
}
