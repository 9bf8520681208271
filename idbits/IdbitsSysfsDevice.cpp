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

// realpath into a buffer of the caller's size.
bool resolvePath(const char *path, char *resolved, size_t size) {
    char *full = realpath(path, nullptr);
    if (full == nullptr) {
        return false;
    }
    int written = snprintf(resolved, size, "%s", full);
    free(full);
    return written >= 0 && static_cast<size_t>(written) < size;
}

// Copies the parent folder of path (which has no trailing slash) into parent.
bool parentFolder(const char *path, char *parent, size_t size) {
    const char *slash = strrchr(path, '/');
    if (slash == nullptr || slash == path) {
        return false;
    }
    int written = snprintf(parent, size, "%.*s", static_cast<int>(slash - path), path);
    return written >= 0 && static_cast<size_t>(written) < size;
}

bool findDisk(const char *rootFolder, const char *folder, char *disk, int depth);

// The first by name of the disks below a stacked device.
bool findDiskBelow(const char *rootFolder, const char *folder, char *disk, int depth) {
    char slaves[PATH_MAX];
    if (depth >= kMaxStackDepth || !IdbitsJoinPath(slaves, sizeof slaves, folder, "slaves")) {
        return false;
    }
    dirent **entries = nullptr;
    int count = IdbitsListFolder(slaves, &entries);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        char link[PATH_MAX];
        char below[PATH_MAX];
        char candidate[kIdbitsNameSize];
        if (IdbitsJoinPath(link, sizeof link, slaves, entries[i]->d_name) &&
            resolvePath(link, below, sizeof below) &&
            findDisk(rootFolder, below, candidate, depth + 1) &&
            (!found || strcmp(candidate, disk) < 0)) {
            snprintf(disk, kIdbitsNameSize, "%s", candidate);
            found = true;
        }
    }
    IdbitsFreeFolderList(entries, count);
    return found;
}

bool findDisk(const char *rootFolder, const char *folder, char *disk, int depth) {
    char whole[PATH_MAX];
    if (IdbitsIsPartition(folder)) {
        if (!parentFolder(folder, whole, sizeof whole)) {
            return false;
        }
        folder = whole;
    }
    if (IdbitsIsStacked(folder)) {
        return findDiskBelow(rootFolder, folder, disk, depth);
    }
    if (IdbitsIsVirtual(rootFolder, folder)) {
        return false;
    }
    int written = snprintf(disk, kIdbitsNameSize, "%s", IdbitsBaseName(folder));
    return written > 0 && static_cast<size_t>(written) < kIdbitsNameSize;
}

} // namespace

bool IdbitsFindDeviceFolder(const char *rootFolder, unsigned major, unsigned minor, char *folder,
                            size_t size) {
    char relative[64];
    snprintf(relative, sizeof relative, "sys/dev/block/%u:%u", major, minor);
    char path[PATH_MAX];
    return IdbitsJoinPath(path, sizeof path, rootFolder, relative) &&
           resolvePath(path, folder, size);
}

bool IdbitsIsPartition(const char *folder) {
    return IdbitsPathExists(folder, "partition");
}

bool IdbitsIsStacked(const char *folder) {
    return IdbitsFolderHasEntries(folder, "slaves");
}

bool IdbitsIsVirtual(const char *rootFolder, const char *folder) {
    char path[PATH_MAX];
    char virtualFolder[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, rootFolder, "sys/devices/virtual") ||
        !resolvePath(path, virtualFolder, sizeof virtualFolder)) {
        return false;
    }
    size_t length = strlen(virtualFolder);
    return strncmp(folder, virtualFolder, length) == 0 && folder[length] == '/' &&
           !IdbitsPathExists(folder, "device");
}

bool IdbitsFindDiskOf(const char *rootFolder, const char *folder, char *disk) {
    return findDisk(rootFolder, folder, disk, 0);
}
