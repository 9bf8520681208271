/*
 * Turns a device number into its sysfs folder and walks from a folder down to the disk that holds
 * it. findDisk steps from a partition to its whole device, then hands a stacked device to
 * findDiskBelow, which calls findDisk again for the entries of "slaves". Folders must be resolved
 * paths, since the parent step and the virtual test work on the text of the path.
 */
#include "IdbitsSysfsDevice.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IdbitsFiles.h"

namespace {

// Stacked devices rarely go deeper than a few levels (LVM on LUKS on RAID); the cap only
// guards against a loop in a broken tree.
constexpr int kMaxStackDepth = 8;

// Copies the parent folder of path (which has no trailing slash) into parent.
bool parentFolder(const char *path, char *parent, size_t size) {
    const char *slash = strrchr(path, '/');
    // A path directly below "/" is refused, as its parent would come out empty.
    if (slash == nullptr || slash == path) {
        return false;
    }
    int written = snprintf(parent, size, "%.*s", static_cast<int>(slash - path), path);
    return written >= 0 && static_cast<size_t>(written) < size;
}

bool findDisk(const IdbitsMachine &machine, const char *folder, char *disk, int depth);

// The first by name of the disks below a stacked device.
bool findDiskBelow(const IdbitsMachine &machine, const char *folder, char *disk, int depth) {
    char slaves[PATH_MAX];
    IdbitsFolderList list{nullptr, 0};
    // The walk starts at depth 0, so levels 0 to 7 are opened and a stacked device at depth 8
    // counts as having no disk.
    if (depth >= kMaxStackDepth || !IdbitsJoinPath(slaves, sizeof slaves, folder, "slaves") ||
        !machine.listFolder(slaves, &list)) {
        return false;
    }
    bool found = false;
    const char *name = list.names;
    for (int i = 0; i < list.count; ++i, name = IdbitsNextName(name)) {
        char link[PATH_MAX];
        char below[PATH_MAX];
        char candidate[kIdbitsNameSize];
        // An entry that cannot be followed to a disk is skipped and does not end the search. disk
        // is compared only once found is set, as it holds nothing before. Byte order puts
        // "nvme10n1" before "nvme2n1".
        if (IdbitsJoinPath(link, sizeof link, slaves, name) &&
            machine.resolvePath(link, below, sizeof below) &&
            findDisk(machine, below, candidate, depth + 1) &&
            (!found || strcmp(candidate, disk) < 0)) {
            snprintf(disk, kIdbitsNameSize, "%s", candidate);
            found = true;
        }
    }
    free(list.names);
    return found;
}

bool findDisk(const IdbitsMachine &machine, const char *folder, char *disk, int depth) {
    char whole[PATH_MAX];
    // This comes first because the later tests and the name must be those of the whole device:
    // ".../sda/sda2" becomes ".../sda".
    if (IdbitsIsPartition(machine, folder)) {
        if (!parentFolder(folder, whole, sizeof whole)) {
            return false;
        }
        folder = whole;
    }
    // Device-mapper and RAID devices lie under the virtual folder too, so testing for virtual
    // first would refuse stacks that do have a disk.
    if (IdbitsIsStacked(machine, folder)) {
        return findDiskBelow(machine, folder, disk, depth);
    }
    if (IdbitsIsVirtual(machine, folder)) {
        return false;
    }
    int written = snprintf(disk, kIdbitsNameSize, "%s", IdbitsBaseName(folder));
    return written > 0 && static_cast<size_t>(written) < kIdbitsNameSize;
}

} // namespace

bool IdbitsFindDeviceFolder(const IdbitsMachine &machine, unsigned major, unsigned minor,
                            char *folder, size_t size) {
    char path[64];
    snprintf(path, sizeof path, "/sys/dev/block/%u:%u", major, minor);
    return machine.resolvePath(path, folder, size);
}

bool IdbitsIsPartition(const IdbitsMachine &machine, const char *folder) {
    return IdbitsPathExists(machine, folder, "partition");
}

bool IdbitsIsStacked(const IdbitsMachine &machine, const char *folder) {
    return IdbitsFolderHasEntries(machine, folder, "slaves");
}

bool IdbitsIsVirtual(const IdbitsMachine &machine, const char *folder) {
    char virtualFolder[PATH_MAX];
    // Resolved like the folders it is compared with, so that the prefixes match. When it cannot be
    // resolved, no device counts as virtual.
    if (!machine.resolvePath("/sys/devices/virtual", virtualFolder, sizeof virtualFolder)) {
        return false;
    }
    size_t length = strlen(virtualFolder);
    // The slash test keeps out a folder whose name merely starts the same, such as
    // "/sys/devices/virtual2".
    return strncmp(folder, virtualFolder, length) == 0 && folder[length] == '/' &&
           !IdbitsPathExists(machine, folder, "device");
}

bool IdbitsFindDiskOf(const IdbitsMachine &machine, const char *folder, char *disk) {
    return findDisk(machine, folder, disk, 0);
}
