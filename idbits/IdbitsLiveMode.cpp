#include "IdbitsLiveMode.h"

#include <cerrno>
#include <cstring>

#include "IdbitsAnswer.h"
#include "IdbitsRootDevice.h"
#include "IdbitsSysfsReport.h"

namespace {

// The live report itself, its lines shown as outside text.
int copyReport(IdbitsStream *stream, IdbitsOutput &output) {
    output.printShown(stream->text, stream->length, true);
    IdbitsCloseStream(stream);
    return output.finish();
}

} // namespace

int IdbitsRunLiveMode(const IdbitsMachine &machine, bool reportOnly, IdbitsOutput &output) {
    IdbitsRootDevice device{};
    IdbitsFindRootDevice(machine, machine.rootFacts(), &device);
    bool hasDisk = device.disk[0] != '\0';
    if (!hasDisk) {
        output.say("%s", device.why);
        if (!reportOnly) {
            // Without the root's disk nothing is searched: a prefix of another disk's name
            // must not stand in for it.
            IdbitsFinding none{nullptr, 0, false};
            return IdbitsPrintAnswer(&none, "", output);
        }
    }
    IdbitsLiveReport report{};
    if (!IdbitsOpenLiveReport(machine, hasDisk ? device.disk : nullptr, &report)) {
        output.say("cannot make the live disk report: %s", strerror(errno));
        return 1;
    }
    if (reportOnly) {
        if (hasDisk) {
            output.say("looking for %s", device.name);
        }
        return copyReport(&report.stream, output);
    }
    IdbitsFinding finding = IdbitsReadSerial(&report.stream, device.name);
    if (finding.serial == nullptr && !finding.outOfMemory && finding.readError == 0) {
        char why[kIdbitsWhySize];
        IdbitsDescribeMissingSerial(device, report.serialFailure, why);
        output.say("%s", why);
    }
    return IdbitsPrintAnswer(&finding, "the live disk report", output);
}
