#include "IdbitsSysfsReport.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "IdbitsFiles.h"

namespace {

// Stacked devices rarely go deeper than a few levels (LVM on LUKS on RAID); the cap only
// guards against a loop in a broken tree.
constexpr int kMaxHolderDepth = 8;
constexpr size_t kValueBufferSize = 4096;

int visibleEntry(const dirent *entry) {
    return entry->d_name[0] != '.';
}

int byName(const dirent **a, const dirent **b) {
    return strcmp((*a)->d_name, (*b)->d_name);
}

// The entries of a folder, sorted by name (byte order, whatever the locale). Returns the
// count, 0 when the folder is missing or unreadable; *entries is then null.
int listFolder(const char *path, dirent ***entries) {
    *entries = nullptr;
    int count = scandir(path, entries, visibleEntry, byName);
    if (count < 0) {
        *entries = nullptr;
        return 0;
    }
    return count;
}

void freeList(dirent **entries, int count) {
    for (int i = 0; i < count; ++i) {
        free(entries[i]);
    }
    free(entries);
}

bool pathExists(const char *folder, const char *name) {
    char path[PATH_MAX];
    return IdbitsJoinPath(path, sizeof path, folder, name) && access(path, F_OK) == 0;
}

bool folderHasEntries(const char *folder, const char *name) {
    char path[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, folder, name)) {
        return false;
    }
    dirent **entries = nullptr;
    int count = listFolder(path, &entries);
    freeList(entries, count);
    return count > 0;
}

// Reads folder/name as a one-line value into buffer; the value, or null when it is missing
// or empty.
const char *readValue(const char *folder, const char *name, char *buffer, size_t size) {
    char path[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, folder, name)) {
        return nullptr;
    }
    ssize_t length = IdbitsReadFile(path, buffer, size);
    if (length < 0) {
        return nullptr;
    }
    const char *value = IdbitsTrimValue(buffer, static_cast<size_t>(length));
    return *value != '\0' ? value : nullptr;
}

// The SCSI unit serial number page: a four-byte header whose last two bytes give the length
// of the text that follows.
const char *readUnitSerialPage(const char *disk, char *buffer, size_t size) {
    char path[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, disk, "device/vpd_pg80")) {
        return nullptr;
    }
    ssize_t length = IdbitsReadFile(path, buffer, size);
    if (length < 4) {
        return nullptr;
    }
    auto *bytes = reinterpret_cast<unsigned char *>(buffer);
    size_t textLength = static_cast<size_t>(bytes[2]) << 8 | bytes[3];
    size_t available = static_cast<size_t>(length) - 4;
    const char *value =
        IdbitsTrimValue(buffer + 4, textLength < available ? textLength : available);
    return *value != '\0' ? value : nullptr;
}

const char *readSerial(const char *disk, char *buffer, size_t size) {
    const char *serial = readValue(disk, "serial", buffer, size);
    if (serial == nullptr) {
        serial = readValue(disk, "device/serial", buffer, size);
    }
    if (serial == nullptr) {
        serial = readUnitSerialPage(disk, buffer, size);
    }
    return serial;
}

void writeVolume(FILE *out, const char *name) {
    fprintf(out, "        %s:\n          BSD Name: %s\n", name, name);
}

bool isPartition(const char *device, const char *name) {
    char entry[PATH_MAX];
    return IdbitsJoinPath(entry, sizeof entry, device, name) && pathExists(entry, "partition");
}

void writeHolders(const char *blockFolder, const char *device, FILE *out, int depth);

// Writes the partitions of the device folder (a disk, or a device stacked on one such as a
// RAID array), each with the devices stacked on it.
void writePartitions(const char *blockFolder, const char *device, FILE *out, int depth) {
    dirent **entries = nullptr;
    int count = listFolder(device, &entries);
    for (int i = 0; i < count; ++i) {
        char partition[PATH_MAX];
        if (isPartition(device, entries[i]->d_name) &&
            IdbitsJoinPath(partition, sizeof partition, device, entries[i]->d_name)) {
            writeVolume(out, entries[i]->d_name);
            writeHolders(blockFolder, partition, out, depth + 1);
        }
    }
    freeList(entries, count);
}

// Writes each device stacked on the device folder (its holders) with its own partitions, and
// the devices stacked on those in turn.
void writeHolders(const char *blockFolder, const char *device, FILE *out, int depth) {
    char path[PATH_MAX];
    if (depth >= kMaxHolderDepth || !IdbitsJoinPath(path, sizeof path, device, "holders")) {
        return;
    }
    dirent **holders = nullptr;
    int count = listFolder(path, &holders);
    for (int i = 0; i < count; ++i) {
        writeVolume(out, holders[i]->d_name);
        char holder[PATH_MAX];
        if (IdbitsJoinPath(holder, sizeof holder, blockFolder, holders[i]->d_name)) {
            writePartitions(blockFolder, holder, out, depth + 1);
            writeHolders(blockFolder, holder, out, depth + 1);
        }
    }
    freeList(holders, count);
}

// Writes the partitions of the disk with the devices stacked on each, then those stacked on
// the whole disk; nothing at all when there are none.
void writeVolumes(const char *blockFolder, const char *disk, FILE *out) {
    dirent **entries = nullptr;
    int count = listFolder(disk, &entries);
    bool any = folderHasEntries(disk, "holders");
    for (int i = 0; i < count && !any; ++i) {
        any = isPartition(disk, entries[i]->d_name);
    }
    freeList(entries, count);
    if (any) {
        fprintf(out, "      Volumes:\n");
        writePartitions(blockFolder, disk, out, 0);
        writeHolders(blockFolder, disk, out, 0);
    }
}

void writeDisk(const char *blockFolder, const char *name, FILE *out) {
    char disk[PATH_MAX];
    if (!IdbitsJoinPath(disk, sizeof disk, blockFolder, name)) {
        return;
    }
    fprintf(out, "    %s:\n\n", name);
    char buffer[kValueBufferSize];
    const char *model = readValue(disk, "device/model", buffer, sizeof buffer);
    if (model != nullptr) {
        fprintf(out, "      Model: %s\n", model);
    }
    const char *serial = readSerial(disk, buffer, sizeof buffer);
    if (serial != nullptr) {
        fprintf(out, "      Serial Number: %s\n", serial);
    }
    fprintf(out, "      BSD Name: %s\n", name);
    writeVolumes(blockFolder, disk, out);
    fprintf(out, "\n");
}

} // namespace

void IdbitsWriteSysfsReport(const char *rootFolder, FILE *out) {
    fprintf(out, "Storage:\n\n");
    char blockFolder[PATH_MAX];
    if (!IdbitsJoinPath(blockFolder, sizeof blockFolder, rootFolder, "sys/block")) {
        return;
    }
    dirent **disks = nullptr;
    int count = listFolder(blockFolder, &disks);
    for (int i = 0; i < count; ++i) {
        char disk[PATH_MAX];
        // A stacked device is reported under the disks it is made of.
        if (IdbitsJoinPath(disk, sizeof disk, blockFolder, disks[i]->d_name) &&
            !folderHasEntries(disk, "slaves")) {
            writeDisk(blockFolder, disks[i]->d_name, out);
        }
    }
    freeList(disks, count);
}
