// A fake machine's /proc and /sys below a temporary folder, in the kernel's own layout:
//
//   sys/devices/<bus path>/<disk>            a disk's folder ("device" links to its parent)
//   sys/devices/<...>/<disk>/<partition>     a partition, with its "partition" file
//   sys/devices/virtual/block/<name>         loop, dm and md devices
//   sys/block/<name>                         a link to every disk and virtual device
//   sys/dev/block/<major>:<minor>            a link to every device and partition
//
// Every device has its "dev" file and "holders" folder, disks and virtual devices a "slaves"
// folder too, filled with links both ways for devices stacked on others.
#pragma once

#include <map>
#include <string>

#include "IdbitsTestSupport.h"

enum class FakeKind { Disk, Partition, Virtual };

struct FakeDevice {
    FakeKind kind;
    const char *name;   // "sda", "sda2", "dm-0"
    const char *number; // "8:2"
    // Disk: its folder below sys/devices. Partition: the name of its disk or virtual device.
    // Virtual: the devices stacked below it, separated by spaces.
    const char *where;
};

struct FakeFile {
    const char *path; // below sys/, links followed ("block/sda/device/model")
    std::string contents;
};

class FakeMachine {
  public:
    const std::string &path() const { return folder_.path(); }
    const TemporaryFolder &folder() const { return folder_; }

    // Adds the devices in order: a partition after its disk, a virtual device after those
    // below it.
    void add(const FakeDevice *devices, size_t count);
    void write(const FakeFile *files, size_t count) const;
    // Makes a block device node at relative ("dev/sda2") for number ("8:2"). False when
    // this user may not (mknod needs privilege).
    bool makeNode(const std::string &relative, const std::string &number) const;
    // Puts something else at a path below the folder, in place of what was there:
    // "path/" a folder, "path|" a FIFO, "path>target" a link to target as written, and
    // "path=bytes" a file holding the bytes. Links on the way are followed.
    void change(const std::string &entry) const;

  private:
    std::string folderOf(const std::string &name) const;
    void linkTo(const std::string &link, const std::string &target) const;

    TemporaryFolder folder_;
    std::map<std::string, std::string> folders_; // of each device added, by name
};
