// The serial number of a disk, from its sysfs folder.
#pragma once

#include <cstddef>

#include "IdbitsFiles.h"
#include "IdbitsMachine.h"

// What a disk's folder holds, from one listing of it: a source it lacks is not asked for.
// Both are true when the folder could not be listed, so that every source is tried.
struct IdbitsDiskEntries {
    bool serial; // its own "serial"
    bool device; // "device", which all the other sources are below
};

// The first non-empty of, in this order: the disk's "serial" (virtio), "device/serial" (NVMe,
// MMC), the text of the SCSI unit serial number page "device/vpd_pg80" (SATA and SAS behind
// libata or SCSI), and the "serial" of the nearest ancestor of "device" that is a USB device
// (it has "idVendor"), never one above it and never a root hub, whose serial is its
// controller's address. Surrounding blanks are trimmed. Reads into buffer and returns the
// serial inside it, or null when the disk has none. A source that the disk has but that cannot
// be read counts as absent; the first such is kept in failure (when not null). Sources that
// entries says the disk's folder lacks are not asked for.
const char *IdbitsReadDiskSerial(const IdbitsMachine &machine, const char *disk,
                                 const IdbitsDiskEntries &entries, char *buffer, size_t size,
                                 IdbitsReadFailure *failure);
