// Where a block device sits in sysfs, below a root folder ("/" on a live system): its folder,
// whether it is a partition or stacked on other devices, and the disk that holds it.
#pragma once

#include <cstddef>

// Room for a kernel device name ("nvme0n1p2", "dm-0") with its NUL.
constexpr size_t kIdbitsNameSize = 256;

// Resolves rootFolder/sys/dev/block/<major>:<minor> to the device's own folder, links
// followed. False when the number has no entry or the path does not fit.
bool IdbitsFindDeviceFolder(const char *rootFolder, unsigned major, unsigned minor, char *folder,
                            size_t size);

// True when the device folder is a partition (it has a "partition" file).
bool IdbitsIsPartition(const char *folder);

// True when devices are stacked below the device (its "slaves" folder has entries).
bool IdbitsIsStacked(const char *folder);

// True for a device that the kernel makes of nothing it holds (loop, zram, a device-mapper or
// RAID device with nothing below it): under sys/devices/virtual, without a "device" of its own.
bool IdbitsIsVirtual(const char *rootFolder, const char *folder);

// The name of the disk that holds the device folder: its own when it is a disk, its disk's
// when it is a partition; for a stacked device the first by name (byte order) of the disks
// below it. Virtual devices are no disks. Writes the name to disk (kIdbitsNameSize bytes) and
// returns true, or returns false when there is no disk below the device.
bool IdbitsFindDiskOf(const char *rootFolder, const char *folder, char *disk);
