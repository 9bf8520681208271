// The platform seam of idbits: where live mode gets its report and the root device. Files are
// read below a root folder, "/" on a live system, and the facts of "/" itself (which a stat of
// a fake folder cannot give) are passed in, so that tests can stand up a whole fake machine.
#pragma once

#include <cstdint>

#include "IdbitsStream.h"

// What the process knows of its own "/".
struct IdbitsRootFacts {
    int statError;  // 0, or the reason "/" could not be examined
    unsigned major; // the device number that stat gives for "/"
    unsigned minor;
    bool hasMountId; // false where the kernel gives no mount id (before Linux 5.8)
    uint64_t mountId;
};

struct IdbitsLiveSystem {
    const char *rootFolder;      // stands for "/": /proc and /sys are read below it
    const IdbitsRootFacts *root; // the facts of "/"; null to take them from rootFolder itself
};

// The facts of folder ("/" on a live system), from statx.
IdbitsRootFacts IdbitsReadRootFacts(const char *folder);

// Opens a stream over the live disk report. When firstDisk names a disk, that disk comes
// first in it. Returns false, with errno set, when the report cannot be made (no memory).
bool IdbitsOpenLiveReport(const char *rootFolder, const char *firstDisk, IdbitsStream *stream);
