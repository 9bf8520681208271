#include "IdbitsSysfsReport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "IdbitsDiskSerial.h"

namespace {

// Stacked devices rarely go deeper than a few levels (LVM on LUKS on RAID), and a disk holds
// at most a few hundred partitions and holders: both caps only end the walk of a broken tree.
constexpr int kMaxHolderDepth = 8;
constexpr int kMaxVolumes = 1024;
constexpr size_t kValueBufferSize = 4096;
constexpr char kBlockFolder[] = "/sys/block";

// The volumes of one disk as they are written.
struct VolumeWalk {
    const IdbitsMachine &machine;
    FILE *out;
    int left = kMaxVolumes;                  // volumes that may still be written
    bool headed = false;                     // "Volumes:" is written before the first
    const char *chain[kMaxHolderDepth] = {}; // the holders being walked, the outermost first
    int depth = 0;
};

// Writes one volume; false when the disk has had all it may have.
bool writeVolume(VolumeWalk &walk, const char *name) {
    if (walk.left <= 0) {
        return false;
    }
    --walk.left;
    if (!walk.headed) {
        fprintf(walk.out, "      Volumes:\n");
        walk.headed = true;
    }
    fprintf(walk.out, "        %s:\n          BSD Name: %s\n", name, name);
    return true;
}

// True when the holder is one of those the walk is inside of: a broken tree whose holders loop.
bool onChain(const VolumeWalk &walk, const char *name) {
    for (int i = 0; i < walk.depth; ++i) {
        if (strcmp(walk.chain[i], name) == 0) {
            return true;
        }
    }
    return false;
}

// The kernel names a partition after its device: the device's name, a "p" when that ends in
// a digit, then the partition's number ("sda2", "nvme0n1p2", "md0p1"). Only entries so named
// can be partitions, so only they are asked for their "partition" file.
bool namedAsPartition(const char *name, const char *device) {
    size_t length = strlen(device);
    if (strncmp(name, device, length) != 0) {
        return false;
    }
    const char *number = name + length;
    if (*number == 'p') {
        ++number;
    }
    if (*number == '\0') {
        return false;
    }
    for (; *number != '\0'; ++number) {
        if (*number < '0' || *number > '9') {
            return false;
        }
    }
    return true;
}

bool isPartition(const IdbitsMachine &machine, const char *device, const char *name) {
    char entry[PATH_MAX];
    return namedAsPartition(name, IdbitsBaseName(device)) &&
           IdbitsJoinPath(entry, sizeof entry, device, name) &&
           IdbitsPathExists(machine, entry, "partition");
}

void writeHolders(VolumeWalk &walk, const char *device);

// Writes the partitions of the device folder (a disk, or a device stacked on one such as a
// RAID array), listed in entries, each with the devices stacked on it.
void writePartitions(VolumeWalk &walk, const char *device, const IdbitsFolderList &entries) {
    const char *name = entries.names;
    for (int i = 0; i < entries.count; ++i, name = IdbitsNextName(name)) {
        char partition[PATH_MAX];
        if (isPartition(walk.machine, device, name) &&
            IdbitsJoinPath(partition, sizeof partition, device, name) && writeVolume(walk, name)) {
            writeHolders(walk, partition);
        }
    }
}

// Writes the partitions of a holder, its folder listed here, and the devices stacked on it.
void writeHolder(VolumeWalk &walk, const char *holder) {
    IdbitsFolderList entries{nullptr, 0};
    walk.machine.listFolder(holder, &entries);
    writePartitions(walk, holder, entries);
    free(entries.names);
    writeHolders(walk, holder);
}

// Writes each device stacked on the device folder (its holders) with its own partitions, and
// the devices stacked on those in turn.
void writeHolders(VolumeWalk &walk, const char *device) {
    char path[PATH_MAX];
    IdbitsFolderList list{nullptr, 0};
    if (walk.depth >= kMaxHolderDepth || !IdbitsJoinPath(path, sizeof path, device, "holders")) {
        return;
    }
    walk.machine.listFolder(path, &list);
    const char *name = list.names;
    for (int i = 0; i < list.count; ++i, name = IdbitsNextName(name)) {
        char holder[PATH_MAX];
        if (onChain(walk, name)) {
            continue;
        }
        if (!writeVolume(walk, name)) {
            break;
        }
        if (IdbitsJoinPath(holder, sizeof holder, kBlockFolder, name)) {
            walk.chain[walk.depth++] = name;
            writeHolder(walk, holder);
            --walk.depth;
        }
    }
    free(list.names);
}

// A disk's folder, listed once: its partitions and which serial sources it has come from here.
struct DiskFolder {
    char path[PATH_MAX];
    IdbitsFolderList entries;
    bool listed;
};

// True when the folder has the entry, or may have it (it could not be listed).
bool mayHave(const DiskFolder &disk, const char *name) {
    return !disk.listed || IdbitsListHas(disk.entries, name);
}

// Writes the partitions of the disk with the devices stacked on each, then those stacked on
// the whole disk, under "Volumes:"; nothing at all when there are none.
void writeVolumes(const IdbitsMachine &machine, const DiskFolder &disk, FILE *out) {
    VolumeWalk walk{machine, out};
    writePartitions(walk, disk.path, disk.entries);
    if (mayHave(disk, "holders")) {
        writeHolders(walk, disk.path);
    }
}

IdbitsReadFailure writeDisk(const IdbitsMachine &machine, const char *name, const DiskFolder &disk,
                            FILE *out) {
    IdbitsReadFailure failure{};
    fprintf(out, "    %s:\n\n", name);
    char buffer[kValueBufferSize];
    IdbitsDiskEntries entries{mayHave(disk, "serial"), mayHave(disk, "device")};
    const char *model = entries.device ? IdbitsReadValue(machine, disk.path, "device/model", buffer,
                                                         sizeof buffer, nullptr)
                                       : nullptr;
    if (model != nullptr) {
        fprintf(out, "      Model: %s\n", model);
    }
    const char *serial =
        IdbitsReadDiskSerial(machine, disk.path, entries, buffer, sizeof buffer, &failure);
    if (serial != nullptr) {
        fprintf(out, "      Serial Number: %s\n", serial);
        failure = IdbitsReadFailure{};
    }
    fprintf(out, "      BSD Name: %s\n", name);
    writeVolumes(machine, disk, out);
    fprintf(out, "\n");
    return failure;
}

// Lists the folder of /sys/block/<name> into disk and returns true when it is a disk: it is
// there, and (unless known is true) no device is stacked below it, since a stacked device is
// reported under the disks it is made of. On false disk holds nothing to free.
bool openDisk(const IdbitsMachine &machine, const char *name, bool known, DiskFolder *disk) {
    disk->entries = IdbitsFolderList{nullptr, 0};
    disk->listed = false;
    if (!IdbitsJoinPath(disk->path, sizeof disk->path, kBlockFolder, name)) {
        return false;
    }
    disk->listed = machine.listFolder(disk->path, &disk->entries);
    if (!disk->listed && !IdbitsPathExists(machine, kBlockFolder, name)) {
        return false;
    }
    if (!known && mayHave(*disk, "slaves") &&
        IdbitsFolderHasEntries(machine, disk->path, "slaves")) {
        free(disk->entries.names);
        disk->entries = IdbitsFolderList{nullptr, 0};
        return false;
    }
    return true;
}

// Writes the disk of /sys/block/<name>, when it is one; its serial's failure, as writeDisk's.
IdbitsReadFailure writeIfDisk(const IdbitsMachine &machine, const char *name, bool known,
                              FILE *out) {
    DiskFolder disk;
    if (!openDisk(machine, name, known, &disk)) {
        return IdbitsReadFailure{};
    }
    IdbitsReadFailure failure = writeDisk(machine, name, disk, out);
    free(disk.entries.names);
    return failure;
}

} // namespace

IdbitsReadFailure IdbitsWriteSysfsReport(const IdbitsMachine &machine, const char *firstDisk,
                                         FILE *out, IdbitsFirstDisk known) {
    fprintf(out, "Storage:\n\n");
    IdbitsReadFailure failure{};
    bool first = firstDisk != nullptr && *firstDisk != '\0' && strchr(firstDisk, '/') == nullptr;
    if (first) {
        failure = writeIfDisk(machine, firstDisk, known == IdbitsFirstDisk::Found, out);
    }
    IdbitsFolderList list{nullptr, 0};
    machine.listFolder(kBlockFolder, &list);
    const char *name = list.names;
    for (int i = 0; i < list.count; ++i, name = IdbitsNextName(name)) {
        if (!(first && strcmp(name, firstDisk) == 0)) {
            writeIfDisk(machine, name, false, out);
        }
    }
    free(list.names);
    return failure;
}

bool IdbitsOpenLiveReport(const IdbitsMachine &machine, const char *firstDisk,
                          IdbitsLiveReport *report) {
    report->stream = IdbitsStream{nullptr, nullptr, 0, false, ReportLines::InPieces};
    report->serialFailure = IdbitsReadFailure{};
    char *text = nullptr;
    size_t length = 0;
    FILE *writer = open_memstream(&text, &length);
    if (writer == nullptr) {
        return false;
    }
    report->serialFailure =
        IdbitsWriteSysfsReport(machine, firstDisk, writer, IdbitsFirstDisk::Found);
    // A memory stream that ran out of room reports it here; a cut report would mislead.
    bool complete = ferror(writer) == 0;
    int saved = errno;
    if (fclose(writer) != 0) {
        complete = false;
        saved = errno;
    }
    if (!complete) {
        free(text);
        errno = saved != 0 ? saved : ENOMEM;
        return false;
    }
    return IdbitsOpenTextStream(text, length, &report->stream);
}
