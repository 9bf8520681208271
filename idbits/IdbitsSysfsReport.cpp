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

bool isPartition(const IdbitsMachine &machine, const char *device, const char *name) {
    char entry[PATH_MAX];
    return IdbitsJoinPath(entry, sizeof entry, device, name) &&
           IdbitsPathExists(machine, entry, "partition");
}

void writeHolders(VolumeWalk &walk, const char *device);

// Writes the partitions of the device folder (a disk, or a device stacked on one such as a
// RAID array), each with the devices stacked on it.
void writePartitions(VolumeWalk &walk, const char *device) {
    IdbitsFolderList list{nullptr, 0};
    walk.machine.listFolder(device, &list);
    const char *name = list.names;
    for (int i = 0; i < list.count; ++i, name = IdbitsNextName(name)) {
        char partition[PATH_MAX];
        if (isPartition(walk.machine, device, name) &&
            IdbitsJoinPath(partition, sizeof partition, device, name) && writeVolume(walk, name)) {
            writeHolders(walk, partition);
        }
    }
    free(list.names);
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
            writePartitions(walk, holder);
            writeHolders(walk, holder);
            --walk.depth;
        }
    }
    free(list.names);
}

// Writes the partitions of the disk with the devices stacked on each, then those stacked on
// the whole disk, under "Volumes:"; nothing at all when there are none.
void writeVolumes(const IdbitsMachine &machine, const char *disk, FILE *out) {
    VolumeWalk walk{machine, out};
    writePartitions(walk, disk);
    writeHolders(walk, disk);
}

IdbitsReadFailure writeDisk(const IdbitsMachine &machine, const char *name, FILE *out) {
    IdbitsReadFailure failure{};
    char disk[PATH_MAX];
    if (!IdbitsJoinPath(disk, sizeof disk, kBlockFolder, name)) {
        return failure;
    }
    fprintf(out, "    %s:\n\n", name);
    char buffer[kValueBufferSize];
    const char *model =
        IdbitsReadValue(machine, disk, "device/model", buffer, sizeof buffer, nullptr);
    if (model != nullptr) {
        fprintf(out, "      Model: %s\n", model);
    }
    const char *serial = IdbitsReadDiskSerial(machine, disk, buffer, sizeof buffer, &failure);
    if (serial != nullptr) {
        fprintf(out, "      Serial Number: %s\n", serial);
        failure = IdbitsReadFailure{};
    }
    fprintf(out, "      BSD Name: %s\n", name);
    writeVolumes(machine, disk, out);
    fprintf(out, "\n");
    return failure;
}

// A stacked device is reported under the disks it is made of.
bool isDisk(const IdbitsMachine &machine, const char *name) {
    char disk[PATH_MAX];
    return IdbitsJoinPath(disk, sizeof disk, kBlockFolder, name) &&
           IdbitsPathExists(machine, kBlockFolder, name) &&
           !IdbitsFolderHasEntries(machine, disk, "slaves");
}

} // namespace

IdbitsReadFailure IdbitsWriteSysfsReport(const IdbitsMachine &machine, const char *firstDisk,
                                         FILE *out) {
    fprintf(out, "Storage:\n\n");
    IdbitsReadFailure failure{};
    bool first = firstDisk != nullptr && *firstDisk != '\0' && strchr(firstDisk, '/') == nullptr &&
                 isDisk(machine, firstDisk);
    if (first) {
        failure = writeDisk(machine, firstDisk, out);
    }
    IdbitsFolderList list{nullptr, 0};
    machine.listFolder(kBlockFolder, &list);
    const char *name = list.names;
    for (int i = 0; i < list.count; ++i, name = IdbitsNextName(name)) {
        if (!(first && strcmp(name, firstDisk) == 0) && isDisk(machine, name)) {
            writeDisk(machine, name, out);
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
    report->serialFailure = IdbitsWriteSysfsReport(machine, firstDisk, writer);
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
