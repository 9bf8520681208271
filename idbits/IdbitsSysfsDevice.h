// Where a block device sits in a machine's sysfs: its folder, whether it is a partition or
// stacked on other devices, and the disk that holds it. Folders are the machine's own paths
// with every link followed ("/sys/devices/pci0000:00/.../block/sda/sda2").
#pragma once

#include <cstddef>

#include "IdbitsMachine.h"

// Room for a kernel device name ("nvme0n1p2", "dm-0") with its NUL.
constexpr size_t kIdbitsNameSize = 256;

// Resolves /sys/dev/block/<major>:<minor> to the device's own folder, links followed. False
// when the number has no entry or the path does not fit.
bool IdbitsFindDeviceFolder(const IdbitsMachine &machine, unsigned major, unsigned minor,
                            char *folder, size_t size);

// True when the device folder is a partition (it has a "partition" file).
bool IdbitsIsPartition(const IdbitsMachine &machine, const char *folder);

// True when devices are stacked below the device (its "slaves" folder has entries).
bool IdbitsIsStacked(const IdbitsMachine &machine, const char *folder);

// True for a device that the kernel makes of nothing it holds (loop, zram, a device-mapper or
// RAID device with nothing below it): under /sys/devices/virtual, without a "device" of its own.
bool IdbitsIsVirtual(const IdbitsMachine &machine, const char *folder);

// The name of the disk that holds the device folder: its own when it is a disk, its disk's
// when it is a partition; for a stacked device the first by name (byte order) of the disks
// below it. Virtual devices are no disks. Writes the name to disk (kIdbitsNameSize bytes) and
// returns true, or returns false when there is no disk below the device.
bool IdbitsFindDiskOf(const IdbitsMachine &machine, const char *folder, char *disk);
