// The platform seam of idbits: where live mode gets its report and the root device's name.
// Everything is read below a root folder, "/" on a live system, so that tests can point it at a
// fake tree.
#pragma once

#include "IdbitsStream.h"

// The kernel name of the block device that holds the root file system ("vda", "sda2",
// "nvme0n1p2", "dm-0"), as a heap copy that the caller frees; null when the root is not on a
// block device or cannot be told.
char *IdbitsCopyRootDeviceName(const char *rootFolder);

// Opens a stream over the live disk report of the system. Returns false, with errno set, when
// the report cannot be made (no memory).
bool IdbitsOpenLiveReport(const char *rootFolder, IdbitsStream *stream);
