// The serial number of a disk, from its sysfs folder.
#pragma once

#include <cstddef>

// The first non-empty of, in this order: the disk's "serial" (virtio), "device/serial" (NVMe,
// MMC), the text of the SCSI unit serial number page "device/vpd_pg80" (SATA and SAS behind
// libata or SCSI), and the "serial" of the nearest ancestor of "device" that is a USB device
// (it has "idVendor"), never one above it and never a root hub, whose serial is its
// controller's address. Surrounding blanks are trimmed. Reads into buffer and returns the
// serial inside it, or null when the disk has none. rootFolder bounds the ancestor walk.
const char *IdbitsReadDiskSerial(const char *rootFolder, const char *disk, char *buffer,
                                 size_t size);
