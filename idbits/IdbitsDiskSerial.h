// The serial number of a disk, from its sysfs folder.
#pragma once

#include <cstddef>

#include "IdbitsFiles.h"
#include "IdbitsMachine.h"

// The first non-empty of, in this order: the disk's "serial" (virtio), "device/serial" (NVMe,
// MMC), the text of the SCSI unit serial number page "device/vpd_pg80" (SATA and SAS behind
// libata or SCSI), and the "serial" of the nearest ancestor of "device" that is a USB device
// (it has "idVendor"), never one above it and never a root hub, whose serial is its
// controller's address. Surrounding blanks are trimmed. Reads into buffer and returns the
// serial inside it, or null when the disk has none. A source that the disk has but that cannot
// be read counts as absent; the first such is kept in failure (when not null).
const char *IdbitsReadDiskSerial(const IdbitsMachine &machine, const char *disk, char *buffer,
                                 size_t size, IdbitsReadFailure *failure);
