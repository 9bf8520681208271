/*
 * Traces "/" from its device number to a disk name, or writes to why the point where the trace
 * ended. The number is looked up in sysfs first. When it has no folder there, though
 * /sys/dev/block can be listed, the mount table supplies a source node whose own number is looked
 * up the same way. Both routes end in nameDevice, which fills name and then disk. A step that
 * fails writes why and returns at once, so disk stays empty as it was cleared at the start.
 */
#include "IdbitsRootDevice.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IdbitsFiles.h"
#include "IdbitsMountInfo.h"

namespace {

// why must have room for kIdbitsWhySize bytes. A longer message, which a long mount source can
// cause, is cut to fit and still ends in a NUL.
__attribute__((format(printf, 2, 3))) void say(char *why, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(why, kIdbitsWhySize, format, arguments);
    va_end(arguments);
}

// False for an empty name too; the longest name accepted has 255 bytes. After a name that is too
// long the buffer holds its cut beginning, so a caller must not use it then.
bool copyName(char *buffer, const char *name) {
    int written = snprintf(buffer, kIdbitsNameSize, "%s", name);
    return written > 0 && static_cast<size_t>(written) < kIdbitsNameSize;
}

// True when the device folder, or the whole device a partition belongs to, is stacked.
bool isOnStack(const IdbitsMachine &machine, const char *folder) {
    if (IdbitsIsStacked(machine, folder)) {
        return true;
    }
    char whole[PATH_MAX];
    const char *slash = strrchr(folder, '/');
    // A partition's folder lies inside that of its device, so cutting at the last slash turns
    // ".../md0/md0p1" into ".../md0", whose "slaves" folder is then the one that counts.
    return IdbitsIsPartition(machine, folder) && slash != nullptr &&
           snprintf(whole, sizeof whole, "%.*s", static_cast<int>(slash - folder), folder) > 0 &&
           IdbitsIsStacked(machine, whole);
}

// The device of "/" is the one at folder: its name, and the disk that holds it.
void nameDevice(const IdbitsMachine &machine, const char *folder, unsigned major, unsigned minor,
                IdbitsRootDevice *device) {
    // On the route through the mount table these are the numbers of the source node, not those
    // that root holds for "/".
    device->major = major;
    device->minor = minor;
    if (!copyName(device->name, IdbitsBaseName(folder))) {
        device->name[0] = '\0';
        say(device->why, "/ is on %u:%u, whose name is too long", major, minor);
        return;
    }
    // Kept apart from device->disk until the check of /sys/block has passed, because a filled disk
    // field tells the caller that the search succeeded.
    char disk[kIdbitsNameSize];
    // The search fails both for a virtual device with nothing below it and for a stack that leads
    // to no disk. A plain loop0 "is not a disk", while a dm-0 stacked on loop0 "is on no disk".
    if (!IdbitsFindDiskOf(machine, folder, disk)) {
        say(device->why, "/ is on %s (%u:%u), which %s", device->name, major, minor,
            isOnStack(machine, folder) ? "is on no disk" : "is not a disk");
        return;
    }
    // The report shows the disks of /sys/block; the search must not look for a disk it lacks.
    if (!IdbitsPathExists(machine, "/sys/block", disk)) {
        say(device->why, "/ is on %s (%u:%u), whose disk %s is not in /sys/block", device->name,
            major, minor, disk);
        return;
    }
    copyName(device->disk, disk);
}

// True when the folder can be listed; else errno says why not.
bool canReadFolder(const IdbitsMachine &machine, const char *path) {
    IdbitsFolderList list{nullptr, 0};
    bool listed = machine.listFolder(path, &list);
    free(list.names);
    return listed;
}

// The mount source of "/" in the mount table, when it is a block device's node or a link to
// one (btrfs, whose device numbers are of its own making).
void findThroughMount(const IdbitsMachine &machine, const IdbitsRootFacts &root,
                      IdbitsRootDevice *device) {
    IdbitsMountQuery query{root.hasMountId, root.mountId, root.major, root.minor};
    IdbitsMount mount{};
    IdbitsMountResult result = IdbitsFindMount(machine, query, &mount);
    if (result == IdbitsMountResult::Unreadable) {
        say(device->why,
            "/ is on %u:%u, which is not a disk, and /proc/self/mountinfo cannot be read: %s",
            root.major, root.minor, strerror(errno));
        return;
    }
    if (result == IdbitsMountResult::NotListed) {
        say(device->why,
            "/ is on %u:%u, which is not a disk, and /proc/self/mountinfo does not list its mount",
            root.major, root.minor);
        return;
    }
    // Sources such as "tmpfs" or "overlay" are labels rather than paths, so there is no node to
    // examine and the file system type is named instead.
    if (mount.source[0] != '/') {
        say(device->why, "/ is on %s (%u:%u), which is not a disk", mount.fsType, root.major,
            root.minor);
        return;
    }
    // The number of this node takes the place of the one of "/": btrfs may give 0:30 for "/",
    // which sysfs does not list, while its source /dev/sda2 is 8:2, which it does.
    IdbitsNodeFacts node = machine.examine(mount.source);
    if (node.kind != IdbitsNodeKind::BlockDevice) {
        say(device->why, "/ is on %s (%u:%u) from %s, which is not a block device", mount.fsType,
            root.major, root.minor, mount.source);
        return;
    }
    char folder[PATH_MAX];
    if (!IdbitsFindDeviceFolder(machine, node.major, node.minor, folder, sizeof folder)) {
        say(device->why, "/ is on %s (%u:%u) from %s (%u:%u), which /sys/dev/block does not list",
            mount.fsType, root.major, root.minor, mount.source, node.major, node.minor);
        return;
    }
    nameDevice(machine, folder, node.major, node.minor, device);
}

} // namespace

void IdbitsFindRootDevice(const IdbitsMachine &machine, const IdbitsRootFacts &root,
                          IdbitsRootDevice *device) {
    *device = IdbitsRootDevice{};
    // Without the facts of "/" its device number means nothing, so no lookup is tried.
    if (root.statError != 0) {
        say(device->why, "/: %s", strerror(root.statError));
        return;
    }
    char folder[PATH_MAX];
    if (IdbitsFindDeviceFolder(machine, root.major, root.minor, folder, sizeof folder)) {
        nameDevice(machine, folder, root.major, root.minor, device);
        return;
    }
    // A failed lookup means either that the number has no entry or that sysfs is out of reach.
    // Only the first leads on to the mount table, whose messages state that the number is not a
    // disk.
    if (!canReadFolder(machine, "/sys/dev/block")) {
        say(device->why, "/ is on %u:%u, but /sys/dev/block cannot be read: %s", root.major,
            root.minor, strerror(errno));
        return;
    }
    findThroughMount(machine, root, device);
}

void IdbitsDescribeMissingSerial(const IdbitsRootDevice &device, const IdbitsReadFailure &failure,
                                 char *why) {
    // The reason is made in a buffer of its own, because the final line includes it and vsnprintf
    // must not read from the buffer it writes. For sda2 on sda with no failure the line is "/ is
    // on sda2 (8:2), on the disk sda, which has no serial number"; for sda itself it ends in "a
    // disk with no serial number".
    char reason[kIdbitsWhySize];
    if (failure.path[0] != '\0') {
        say(reason, "whose serial number cannot be read: %s: %s", failure.path,
            strerror(failure.error));
    } else {
        say(reason, "%s no serial number",
            strcmp(device.name, device.disk) == 0 ? "with" : "which has");
    }
    if (strcmp(device.name, device.disk) == 0) {
        say(why, "/ is on %s (%u:%u), a disk %s", device.name, device.major, device.minor, reason);
    } else {
        say(why, "/ is on %s (%u:%u), on the disk %s, %s", device.name, device.major, device.minor,
            device.disk, reason);
    }
}
