// The live report on Linux: the block devices of /sys/block, written in the shape of the
// system profiler's indented storage report.
#pragma once

#include <cstdio>

// Writes the report of the block devices under rootFolder ("/" on a live system) to out:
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
// Disks are listed by name; stacked devices (those with slaves, such as dm-0 or md0) appear
// only as volumes of the disks below them. Model, Serial Number and Volumes are left out when
// there is nothing to say. The serial is the first non-empty of serial, device/serial and the
// text of device/vpd_pg80, trimmed.
void IdbitsWriteSysfsReport(const char *rootFolder, FILE *out);
