#include "IdbitsSysfsReport.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "IdbitsDiskSerial.h"
#include "IdbitsFiles.h"

namespace {

// Stacked devices rarely go deeper than a few levels (LVM on LUKS on RAID); the cap only
// guards against a loop in a broken tree.
constexpr int kMaxHolderDepth = 8;
constexpr size_t kValueBufferSize = 4096;

void writeVolume(FILE *out, const char *name) {
    fprintf(out, "        %s:\n          BSD Name: %s\n", name, name);
}

bool isPartition(const char *device, const char *name) {
    char entry[PATH_MAX];
    return IdbitsJoinPath(entry, sizeof entry, device, name) &&
           IdbitsPathExists(entry, "partition");
}

void writeHolders(const char *blockFolder, const char *device, FILE *out, int depth);

// Writes the partitions of the device folder (a disk, or a device stacked on one such as a
// RAID array), each with the devices stacked on it.
void writePartitions(const char *blockFolder, const char *device, FILE *out, int depth) {
    dirent **entries = nullptr;
    int count = IdbitsListFolder(device, &entries);
    for (int i = 0; i < count; ++i) {
        char partition[PATH_MAX];
        if (isPartition(device, entries[i]->d_name) &&
            IdbitsJoinPath(partition, sizeof partition, device, entries[i]->d_name)) {
            writeVolume(out, entries[i]->d_name);
            writeHolders(blockFolder, partition, out, depth + 1);
        }
    }
    IdbitsFreeFolderList(entries, count);
}

// Writes each device stacked on the device folder (its holders) with its own partitions, and
// the devices stacked on those in turn.
void writeHolders(const char *blockFolder, const char *device, FILE *out, int depth) {
    char path[PATH_MAX];
    if (depth >= kMaxHolderDepth || !IdbitsJoinPath(path, sizeof path, device, "holders")) {
        return;
    }
    dirent **holders = nullptr;
    int count = IdbitsListFolder(path, &holders);
    for (int i = 0; i < count; ++i) {
        writeVolume(out, holders[i]->d_name);
        char holder[PATH_MAX];
        if (IdbitsJoinPath(holder, sizeof holder, blockFolder, holders[i]->d_name)) {
            writePartitions(blockFolder, holder, out, depth + 1);
            writeHolders(blockFolder, holder, out, depth + 1);
        }
    }
    IdbitsFreeFolderList(holders, count);
}

// Writes the partitions of the disk with the devices stacked on each, then those stacked on
// the whole disk; nothing at all when there are none.
void writeVolumes(const char *blockFolder, const char *disk, FILE *out) {
    dirent **entries = nullptr;
    int count = IdbitsListFolder(disk, &entries);
    bool any = IdbitsFolderHasEntries(disk, "holders");
    for (int i = 0; i < count && !any; ++i) {
        any = isPartition(disk, entries[i]->d_name);
    }
    IdbitsFreeFolderList(entries, count);
    if (any) {
        fprintf(out, "      Volumes:\n");
        writePartitions(blockFolder, disk, out, 0);
        writeHolders(blockFolder, disk, out, 0);
    }
}

void writeDisk(const char *rootFolder, const char *blockFolder, const char *name, FILE *out) {
    char disk[PATH_MAX];
    if (!IdbitsJoinPath(disk, sizeof disk, blockFolder, name)) {
        return;
    }
    fprintf(out, "    %s:\n\n", name);
    char buffer[kValueBufferSize];
    const char *model = IdbitsReadValue(disk, "device/model", buffer, sizeof buffer);
    if (model != nullptr) {
        fprintf(out, "      Model: %s\n", model);
    }
    const char *serial = IdbitsReadDiskSerial(rootFolder, disk, buffer, sizeof buffer);
    if (serial != nullptr) {
        fprintf(out, "      Serial Number: %s\n", serial);
    }
    fprintf(out, "      BSD Name: %s\n", name);
    writeVolumes(blockFolder, disk, out);
    fprintf(out, "\n");
}

// A stacked device is reported under the disks it is made of.
bool isDisk(const char *blockFolder, const char *name) {
    char disk[PATH_MAX];
    return IdbitsJoinPath(disk, sizeof disk, blockFolder, name) &&
           IdbitsPathExists(blockFolder, name) && !IdbitsFolderHasEntries(disk, "slaves");
}

} // namespace

void IdbitsWriteSysfsReport(const char *rootFolder, const char *firstDisk, FILE *out) {
    fprintf(out, "Storage:\n\n");
    char blockFolder[PATH_MAX];
    if (!IdbitsJoinPath(blockFolder, sizeof blockFolder, rootFolder, "sys/block")) {
        return;
    }
    bool first = firstDisk != nullptr && *firstDisk != '\0' && strchr(firstDisk, '/') == nullptr &&
                 isDisk(blockFolder, firstDisk);
    if (first) {
        writeDisk(rootFolder, blockFolder, firstDisk, out);
    }
    dirent **disks = nullptr;
    int count = IdbitsListFolder(blockFolder, &disks);
    for (int i = 0; i < count; ++i) {
        const char *name = disks[i]->d_name;
        if (!(first && strcmp(name, firstDisk) == 0) && isDisk(blockFolder, name)) {
            writeDisk(rootFolder, blockFolder, name, out);
        }
    }
    IdbitsFreeFolderList(disks, count);
}
