#include "IdbitsRootDevice.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "IdbitsFiles.h"
#include "IdbitsMountInfo.h"

namespace {

__attribute__((format(printf, 2, 3))) void say(char *why, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(why, kIdbitsWhySize, format, arguments);
    va_end(arguments);
}

bool copyName(char *buffer, const char *name) {
    int written = snprintf(buffer, kIdbitsNameSize, "%s", name);
    return written > 0 && static_cast<size_t>(written) < kIdbitsNameSize;
}

// True when the device folder, or the whole device a partition belongs to, is stacked.
bool isOnStack(const char *folder) {
    if (IdbitsIsStacked(folder)) {
        return true;
    }
    char whole[PATH_MAX];
    const char *slash = strrchr(folder, '/');
    return IdbitsIsPartition(folder) && slash != nullptr &&
           snprintf(whole, sizeof whole, "%.*s", static_cast<int>(slash - folder), folder) > 0 &&
           IdbitsIsStacked(whole);
}

// The device of "/" is the one at folder: its name, and the disk that holds it.
void nameDevice(const char *rootFolder, const char *folder, unsigned major, unsigned minor,
                IdbitsRootDevice *device) {
    device->major = major;
    device->minor = minor;
    if (!copyName(device->name, IdbitsBaseName(folder))) {
        device->name[0] = '\0';
        say(device->why, "/ is on %u:%u, whose name is too long", major, minor);
        return;
    }
    char disk[kIdbitsNameSize];
    if (!IdbitsFindDiskOf(rootFolder, folder, disk)) {
        say(device->why, "/ is on %s (%u:%u), which %s", device->name, major, minor,
            isOnStack(folder) ? "is on no disk" : "is not a disk");
        return;
    }
    // The report shows the disks of sys/block; the search must not look for a disk it lacks.
    char block[PATH_MAX];
    if (!IdbitsJoinPath(block, sizeof block, rootFolder, "sys/block") ||
        !IdbitsPathExists(block, disk)) {
        say(device->why, "/ is on %s (%u:%u), whose disk %s is not in /sys/block", device->name,
            major, minor, disk);
        return;
    }
    copyName(device->disk, disk);
}

bool canReadFolder(const char *rootFolder, const char *relative) {
    char path[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, rootFolder, relative)) {
        errno = ENAMETOOLONG;
        return false;
    }
    DIR *folder = opendir(path);
    if (folder == nullptr) {
        return false;
    }
    closedir(folder);
    return true;
}

// The mount source of "/" in the mount table, when it is a block device's node or a link to
// one (btrfs, whose device numbers are of its own making).
void findThroughMount(const char *rootFolder, const IdbitsRootFacts &root,
                      IdbitsRootDevice *device) {
    IdbitsMountQuery query{root.hasMountId, root.mountId, root.major, root.minor};
    IdbitsMount mount{};
    IdbitsMountResult result = IdbitsFindMount(rootFolder, query, &mount);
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
    if (mount.source[0] != '/') {
        say(device->why, "/ is on %s (%u:%u), which is not a disk", mount.fsType, root.major,
            root.minor);
        return;
    }
    char node[PATH_MAX];
    struct stat info {};
    if (!IdbitsJoinPath(node, sizeof node, rootFolder, mount.source) || stat(node, &info) != 0 ||
        !S_ISBLK(info.st_mode)) {
        say(device->why, "/ is on %s (%u:%u) from %s, which is not a block device", mount.fsType,
            root.major, root.minor, mount.source);
        return;
    }
    unsigned major = ::major(info.st_rdev);
    unsigned minor = ::minor(info.st_rdev);
    char folder[PATH_MAX];
    if (!IdbitsFindDeviceFolder(rootFolder, major, minor, folder, sizeof folder)) {
        say(device->why, "/ is on %s (%u:%u) from %s (%u:%u), which /sys/dev/block does not list",
            mount.fsType, root.major, root.minor, mount.source, major, minor);
        return;
    }
    nameDevice(rootFolder, folder, major, minor, device);
}

} // namespace

void IdbitsFindRootDevice(const char *rootFolder, const IdbitsRootFacts &root,
                          IdbitsRootDevice *device) {
    *device = IdbitsRootDevice{};
    if (root.statError != 0) {
        say(device->why, "/: %s", strerror(root.statError));
        return;
    }
    char folder[PATH_MAX];
    if (IdbitsFindDeviceFolder(rootFolder, root.major, root.minor, folder, sizeof folder)) {
        nameDevice(rootFolder, folder, root.major, root.minor, device);
        return;
    }
    if (!canReadFolder(rootFolder, "sys/dev/block")) {
        say(device->why, "/ is on %u:%u, but /sys/dev/block cannot be read: %s", root.major,
            root.minor, strerror(errno));
        return;
    }
    findThroughMount(rootFolder, root, device);
}

void IdbitsDescribeMissingSerial(const IdbitsRootDevice &device, char *why) {
    if (strcmp(device.name, device.disk) == 0) {
        say(why, "/ is on %s (%u:%u), a disk with no serial number", device.name, device.major,
            device.minor);
    } else {
        say(why, "/ is on %s (%u:%u), on the disk %s, which has no serial number", device.name,
            device.major, device.minor, device.disk);
    }
}
