// Finding the block device and the disk that hold "/", or saying why there is none.
#pragma once

#include <cstddef>

#include "IdbitsFiles.h"
#include "IdbitsMachine.h"
#include "IdbitsSysfsDevice.h"

constexpr size_t kIdbitsWhySize = 1024;

struct IdbitsRootDevice {
    char name[kIdbitsNameSize]; // kernel name of the device ("sda2", "dm-0"); empty when none
    char disk[kIdbitsNameSize]; // the disk whose serial counts; empty when there is none
    unsigned major;             // the device's number, when there is a name
    unsigned minor;
    char why[kIdbitsWhySize]; // without a disk: what "/" is on and why it is no disk
};

// Finds the device of "/", whose facts are root, on the machine: the one its device number
// names in /sys/dev/block, or else that of the source of its mount (found by the mount id in
// /proc/self/mountinfo), when that is a block device's node or a link to one. Then the disk
// that holds it. Fills device; device->disk is empty, and device->why says why, when "/" is
// on no disk.
void IdbitsFindRootDevice(const IdbitsMachine &machine, const IdbitsRootFacts &root,
                          IdbitsRootDevice *device);

// The line for a root device that has a disk but no serial: what "/" is on and that its disk
// has no serial number, or which of its sources could not be read and why (when failure names
// one), written to why (kIdbitsWhySize bytes).
void IdbitsDescribeMissingSerial(const IdbitsRootDevice &device, const IdbitsReadFailure &failure,
                                 char *why);
