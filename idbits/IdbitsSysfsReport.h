// The live report on Linux: the block devices of /sys/block, written in the shape of the
// system profiler's indented storage report.
#pragma once

#include <cstdio>

#include "IdbitsFiles.h"
#include "IdbitsMachine.h"
#include "IdbitsStream.h"

// Writes the report of the machine's block devices to out:
//
//   Storage:
//
//       <disk>:
//
//         Model: <device/model>
//         Serial Number: <serial>
//         BSD Name: <disk>
//         Volumes:
//           <partition or holder>:
//             BSD Name: <partition or holder>
//
// firstDisk, when it is not null and /sys/block has it, comes first, the others follow by
// name. Since the search takes the first name that begins with the device's, the disk of the
// root device comes first so that no other disk's volume (md127 for md1, dm-10 for dm-1) is
// found in its place. Stacked devices (those with slaves, such as dm-0 or md0) appear only as
// volumes of the disks below them. Model, Serial Number and Volumes are left out when there
// is nothing to say; the serial is that of IdbitsReadDiskSerial. Returns the first source of
// firstDisk's serial that it has but that could not be read (none when a serial was read).
// Found says that firstDisk is known to be a disk of /sys/block with nothing stacked below it
// (IdbitsFindRootDevice found it so), which is then not asked again.
enum class IdbitsFirstDisk { Unchecked, Found };
IdbitsReadFailure IdbitsWriteSysfsReport(const IdbitsMachine &machine, const char *firstDisk,
                                         FILE *out,
                                         IdbitsFirstDisk known = IdbitsFirstDisk::Unchecked);

// The live report, open for reading, and what the serial of its first disk met.
struct IdbitsLiveReport {
    IdbitsStream stream;
    IdbitsReadFailure serialFailure; // see IdbitsWriteSysfsReport
};

// Opens a stream over the live disk report, with firstDisk first: the disk that
// IdbitsFindRootDevice found, or null. Returns false, with errno set, when the report cannot
// be made (no memory).
bool IdbitsOpenLiveReport(const IdbitsMachine &machine, const char *firstDisk,
                          IdbitsLiveReport *report);
