#include "IdbitsLiveMode.h"

#include <cerrno>
#include <cstring>

#include "IdbitsAnswer.h"
#include "IdbitsRootDevice.h"
#include "IdbitsSysfsReport.h"

namespace {

int copyReport(IdbitsStream *stream, FILE *out, FILE *err) {
    char buffer[4096];
    size_t count = 0;
    while ((count = fread(buffer, 1, sizeof buffer, stream->file)) > 0) {
        fwrite(buffer, 1, count, out);
    }
    IdbitsCloseStream(stream);
    return IdbitsFinishOutput(out, err);
}

} // namespace

int IdbitsRunLiveMode(const IdbitsMachine &machine, bool reportOnly, FILE *out, FILE *err) {
    IdbitsRootDevice device{};
    IdbitsFindRootDevice(machine, machine.rootFacts(), &device);
    bool hasDisk = device.disk[0] != '\0';
    if (!hasDisk) {
        fprintf(err, "idbits: %s\n", device.why);
        if (!reportOnly) {
            // Without the root's disk nothing is searched: a prefix of another disk's name
            // must not stand in for it.
            IdbitsFinding none{nullptr, 0, false};
            return IdbitsPrintAnswer(&none, "", out, err);
        }
    }
    IdbitsLiveReport report{};
    if (!IdbitsOpenLiveReport(machine, hasDisk ? device.disk : nullptr, &report)) {
        fprintf(err, "idbits: cannot make the live disk report: %s\n", strerror(errno));
        return 1;
    }
    if (reportOnly) {
        if (hasDisk) {
            fprintf(err, "idbits: looking for %s\n", device.name);
        }
        return copyReport(&report.stream, out, err);
    }
    IdbitsFinding finding = IdbitsReadSerial(&report.stream, device.name);
    if (finding.serial == nullptr && !finding.outOfMemory && finding.readError == 0) {
        char why[kIdbitsWhySize];
        IdbitsDescribeMissingSerial(device, report.serialFailure, why);
        fprintf(err, "idbits: %s\n", why);
    }
    return IdbitsPrintAnswer(&finding, "the live disk report", out, err);
}
