#include "IdbitsLiveMode.h"

#include <cerrno>
#include <cstring>

#include "IdbitsAnswer.h"
#include "IdbitsRootDevice.h"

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

int IdbitsRunLiveMode(const IdbitsLiveSystem &live, bool reportOnly, FILE *out, FILE *err) {
    IdbitsRootFacts facts =
        live.root != nullptr ? *live.root : IdbitsReadRootFacts(live.rootFolder);
    IdbitsRootDevice device{};
    IdbitsFindRootDevice(live.rootFolder, facts, &device);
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
    IdbitsStream stream{};
    if (!IdbitsOpenLiveReport(live.rootFolder, hasDisk ? device.disk : nullptr, &stream)) {
        fprintf(err, "idbits: cannot make the live disk report: %s\n", strerror(errno));
        return 1;
    }
    if (reportOnly) {
        if (hasDisk) {
            fprintf(err, "idbits: looking for %s\n", device.name);
        }
        return copyReport(&stream, out, err);
    }
    IdbitsFinding finding = IdbitsReadSerial(&stream, device.name);
    if (finding.serial == nullptr && !finding.outOfMemory && finding.readError == 0) {
        char why[kIdbitsWhySize];
        IdbitsDescribeMissingSerial(device, why);
        fprintf(err, "idbits: %s\n", why);
    }
    return IdbitsPrintAnswer(&finding, "the live disk report", out, err);
}
