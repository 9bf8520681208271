#include "IdbitsLiveMode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "IdbitsAnswer.h"
#include "IdbitsJSON.h"
#include "IdbitsRootDevice.h"
#include "IdbitsSysfsReport.h"

namespace {

// The live report itself, its lines shown as outside text.
int copyReport(IdbitsStream *stream, IdbitsOutput &output) {
    output.printShown(stream->text, stream->length, true);
    IdbitsCloseStream(stream);
    return output.finish();
}

// The line for a live report that cannot be made, errno saying why; 1.
int reportNotMade(const char *deviceName, bool json, IdbitsOutput &output) {
    char why[kIdbitsWhySize];
    snprintf(why, sizeof why, "cannot make the live disk report: %s", strerror(errno));
    if (json) {
        return IdbitsFailInJSON(output, deviceName, 1, why);
    }
    output.say("%s", why);
    return 1;
}

// The answer that the live report of device's disk gives: its serial, or why there is none.
int answerFromReport(IdbitsLiveReport *report, const IdbitsRootDevice &device, bool json,
                     IdbitsOutput &output) {
    IdbitsFinding finding = IdbitsReadSerial(&report->stream, device.name);
    if (finding.serial == nullptr && !finding.outOfMemory && finding.readError == 0) {
        char why[kIdbitsWhySize];
        IdbitsDescribeMissingSerial(device, report->serialFailure, why);
        if (json) {
            return IdbitsFailInJSON(output, device.name, 0, why);
        }
        output.say("%s", why);
    }
    if (json) {
        return IdbitsPrintJSONAnswer(&finding, "the live disk report", device.name, output);
    }
    return IdbitsPrintAnswer(&finding, "the live disk report", output);
}

} // namespace

int IdbitsRunLiveMode(const IdbitsMachine &machine, IdbitsLiveForm form, IdbitsOutput &output) {
    const bool reportOnly = form == IdbitsLiveForm::Report;
    const bool json = form == IdbitsLiveForm::JSON;
    IdbitsRootDevice device{};
    IdbitsFindRootDevice(machine, machine.rootFacts(), &device);
    bool hasDisk = device.disk[0] != '\0';
    if (!hasDisk && json) {
        return IdbitsFailInJSON(output, nullptr, 0, device.why);
    }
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
        return reportNotMade(hasDisk ? device.name : nullptr, json, output);
    }
    if (reportOnly) {
        if (hasDisk) {
            output.say("looking for %s", device.name);
        }
        return copyReport(&report.stream, output);
    }
    return answerFromReport(&report, device, json, output);
}
