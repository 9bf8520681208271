// Live mode on Linux: the root device, its disk and the report, on a fake machine's /proc and
// /sys in the kernel's layout with the facts of "/" given; and once on the real system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "FakeMachine.h"
#include "IdbitsLinuxMachine.h"
#include "IdbitsSysfsReport.h"
#include "IdbitsTestSupport.h"

namespace {

namespace fs = std::filesystem;

using enum FakeKind;

// One server holding most kinds of disk:
// - nvme0n1, whose padded serial and model are on its controller;
// - sda to sdd, SATA disks whose serial is only in the unit serial page; an LVM volume (dm-0)
//   on sda2; md127 on sda3 and sdb1 beside md1 on sdc1 and sdd1; md0 on sdb2 and sdd2,
//   partitioned, with dm-10 on its partition beside dm-1 on sdc2;
// - sde and sdf, USB sticks below a root hub (whose serial is its controller's address), sde
//   with a serial of its own and sdf without; sdg, a USB stick without a serial behind an
//   external hub that has one;
// - vda, a virtio disk with an empty serial, and vdb, one with a serial;
// - loop0, and dm-2 on it.
const FakeDevice kServer[] = {
    {Disk, "nvme0n1", "259:0", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1"},
    {Partition, "nvme0n1p1", "259:1", "nvme0n1"},
    {Partition, "nvme0n1p2", "259:2", "nvme0n1"},
    {Disk, "sda", "8:0", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"},
    {Partition, "sda1", "8:1", "sda"},
    {Partition, "sda2", "8:2", "sda"},
    {Partition, "sda3", "8:3", "sda"},
    {Disk, "sdb", "8:16", "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdb"},
    {Partition, "sdb1", "8:17", "sdb"},
    {Partition, "sdb2", "8:18", "sdb"},
    {Disk, "sdc", "8:32", "pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdc"},
    {Partition, "sdc1", "8:33", "sdc"},
    {Partition, "sdc2", "8:34", "sdc"},
    {Disk, "sdd", "8:48", "pci0000:00/0000:00:17.0/ata4/host3/target3:0:0/3:0:0:0/block/sdd"},
    {Partition, "sdd1", "8:49", "sdd"},
    {Partition, "sdd2", "8:50", "sdd"},
    {Disk, "sde", "8:64",
     "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sde"},
    {Partition, "sde1", "8:65", "sde"},
    {Disk, "sdf", "8:80",
     "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host7/target7:0:0/7:0:0:0/block/sdf"},
    {Partition, "sdf1", "8:81", "sdf"},
    {Disk, "sdg", "8:96",
     "pci0000:00/0000:00:14.0/usb1/1-4/1-4.2/1-4.2:1.0/host8/target8:0:0/8:0:0:0/block/sdg"},
    {Partition, "sdg1", "8:97", "sdg"},
    {Disk, "vda", "254:0", "pci0000:00/0000:00:02.0/virtio1/block/vda"},
    {Disk, "vdb", "254:16", "pci0000:00/0000:00:03.0/virtio2/block/vdb"},
    {Virtual, "loop0", "7:0", ""},
    {Virtual, "dm-0", "253:0", "sda2"},
    {Virtual, "md127", "9:127", "sda3 sdb1"},
    {Virtual, "md1", "9:1", "sdc1 sdd1"},
    {Virtual, "md0", "9:0", "sdb2 sdd2"},
    {Partition, "md0p1", "259:5", "md0"},
    {Virtual, "dm-10", "253:10", "md0p1"},
    {Virtual, "dm-1", "253:1", "sdc2"},
    {Virtual, "dm-2", "253:2", "loop0"},
};

std::string unitSerialPage(const std::string &text) {
    return std::string("\0\x80\0", 3) + static_cast<char>(text.size()) + text;
}

const FakeFile kServerFiles[] = {
    {"block/nvme0n1/device/serial", "S4EWNX0N123456      \n"},
    {"block/nvme0n1/device/model", "Samsung SSD 970 EVO Plus 1TB            \n"},
    {"block/sda/device/model", "WDC WD10EZEX-08W\n"},
    {"block/sda/device/vpd_pg80", unitSerialPage("     WD-WCC4E1234567")},
    // Bytes past the length that the page's header states are no part of the serial.
    {"block/sdb/device/vpd_pg80", unitSerialPage("SERIAL-B") + "-PAST-ITS-LENGTH"},
    {"block/sdc/device/vpd_pg80", unitSerialPage("SERIAL-C")},
    {"block/sdd/device/vpd_pg80", unitSerialPage("SERIAL-D")},
    {"devices/pci0000:00/0000:00:14.0/usb1/idVendor", "1d6b\n"},
    {"devices/pci0000:00/0000:00:14.0/usb1/serial", "0000:00:14.0\n"},
    {"devices/pci0000:00/0000:00:14.0/usb1/1-2/idVendor", "0781\n"},
    {"devices/pci0000:00/0000:00:14.0/usb1/1-2/serial", "4C530001234567890123\n"},
    {"devices/pci0000:00/0000:00:14.0/usb1/1-3/idVendor", "090c\n"},
    {"devices/pci0000:00/0000:00:14.0/usb1/1-4/idVendor", "05e3\n"},
    {"devices/pci0000:00/0000:00:14.0/usb1/1-4/serial", "HUB-SERIAL\n"},
    {"devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4.2/idVendor", "0781\n"},
    {"block/sde/device/model", "Cruzer Blade    \n"},
    {"block/vda/serial", ""},
    {"block/vdb/serial", "vdb-serial-01"},
};

void buildServer(FakeMachine &machine) {
    machine.add(kServer, std::size(kServer));
    machine.write(kServerFiles, std::size(kServerFiles));
}

std::string reportOf(const FakeMachine &machine, const char *firstDisk) {
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    IdbitsWriteSysfsReport(IdbitsLinuxMachine(machine.path().c_str()), firstDisk, out);
    fclose(out);
    std::string report(text, length);
    free(text);
    return report;
}

std::string volumes(std::initializer_list<const char *> names) {
    std::string text = "      Volumes:\n";
    for (const char *name : names) {
        text += std::string("        ") + name + ":\n          BSD Name: " + name + "\n";
    }
    return text;
}

TEST(SysfsReport, DisksInTheSystemProfilerShape) {
    FakeMachine machine;
    buildServer(machine);
    // Stacked devices show as volumes of every disk below them, and not as disks; loop0 is
    // listed (it has no serial), dm-2 on it as its volume.
    EXPECT_EQ(reportOf(machine, nullptr),
              "Storage:\n\n"
              "    loop0:\n\n      BSD Name: loop0\n" +
                  volumes({"dm-2"}) +
                  "\n    nvme0n1:\n\n      Model: Samsung SSD 970 EVO Plus 1TB\n"
                  "      Serial Number: S4EWNX0N123456\n      BSD Name: nvme0n1\n" +
                  volumes({"nvme0n1p1", "nvme0n1p2"}) +
                  "\n    sda:\n\n      Model: WDC WD10EZEX-08W\n"
                  "      Serial Number: WD-WCC4E1234567\n      BSD Name: sda\n" +
                  volumes({"sda1", "sda2", "dm-0", "sda3", "md127"}) +
                  "\n    sdb:\n\n      Serial Number: SERIAL-B\n      BSD Name: sdb\n" +
                  volumes({"sdb1", "md127", "sdb2", "md0", "md0p1", "dm-10"}) +
                  "\n    sdc:\n\n      Serial Number: SERIAL-C\n      BSD Name: sdc\n" +
                  volumes({"sdc1", "md1", "sdc2", "dm-1"}) +
                  "\n    sdd:\n\n      Serial Number: SERIAL-D\n      BSD Name: sdd\n" +
                  volumes({"sdd1", "md1", "sdd2", "md0", "md0p1", "dm-10"}) +
                  "\n    sde:\n\n      Model: Cruzer Blade\n"
                  "      Serial Number: 4C530001234567890123\n      BSD Name: sde\n" +
                  volumes({"sde1"}) + "\n    sdf:\n\n      BSD Name: sdf\n" + volumes({"sdf1"}) +
                  "\n    sdg:\n\n      BSD Name: sdg\n" + volumes({"sdg1"}) +
                  "\n    vda:\n\n      BSD Name: vda\n\n"
                  "    vdb:\n\n      Serial Number: vdb-serial-01\n      BSD Name: vdb\n\n");
}

TEST(SysfsReport, TheRootDiskComesFirst) {
    FakeMachine machine;
    buildServer(machine);
    std::string byName = reportOf(machine, nullptr);
    std::string sdcFirst = reportOf(machine, "sdc");
    std::string sdc = "    sdc:\n\n      Serial Number: SERIAL-C\n      BSD Name: sdc\n" +
                      volumes({"sdc1", "md1", "sdc2", "dm-1"}) + "\n";
    // The same disks otherwise, each once: sdc moved to the front.
    std::string rest = byName;
    rest.erase(rest.find(sdc), sdc.size());
    EXPECT_EQ(sdcFirst, "Storage:\n\n" + sdc + rest.substr(10));
    // A name that sys/block lacks, or that is stacked, changes nothing.
    EXPECT_EQ(reportOf(machine, "sdz"), byName);
    EXPECT_EQ(reportOf(machine, "md1"), byName);
    EXPECT_EQ(reportOf(machine, "../block/sdc"), byName);
}

// Partitions are the entries named after their device (a "p" before the number when the
// name ends in a digit) that have a "partition" file, for every kind of disk: an entry so named
// without that file is none, and neither is a disk of its own whose name begins alike.
TEST(SysfsReport, PartitionsOfEachKindOfDisk) {
    FakeMachine machine;
    const FakeDevice devices[] = {
        {Disk, "mmcblk0", "179:0", "platform/fe340000.mmc/mmc_host/mmc0/mmc0:0001/block/mmcblk0"},
        {Partition, "mmcblk0p1", "179:1", "mmcblk0"},
        {Partition, "mmcblk0p12", "179:12", "mmcblk0"},
        {Disk, "mmcblk0boot0", "179:8",
         "platform/fe340000.mmc/mmc_host/mmc0/mmc0:0001/block/mmcblk0boot0"},
        {Disk, "sdb", "8:16", "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdb"},
        {Partition, "sdb1", "8:17", "sdb"},
        {Partition, "sdb10", "8:26", "sdb"},
        {Virtual, "loop1", "7:1", ""},
        {Partition, "loop1p1", "259:7", "loop1"},
        {Virtual, "md5", "9:5", "sdb10"},
        {Partition, "md5p2", "259:8", "md5"},
        {Virtual, "dm-3", "253:3", "md5p2"},
    };
    machine.add(devices, std::size(devices));
    machine.change("sys/block/sdb/sdb9/");
    machine.change("sys/block/sdb/sdbx/");
    machine.change("sys/block/sdb/sdbx/partition=1\n");
    EXPECT_EQ(reportOf(machine, nullptr),
              "Storage:\n\n    loop1:\n\n      BSD Name: loop1\n" + volumes({"loop1p1"}) +
                  "\n    mmcblk0:\n\n      BSD Name: mmcblk0\n" +
                  volumes({"mmcblk0p1", "mmcblk0p12"}) +
                  "\n    mmcblk0boot0:\n\n      BSD Name: mmcblk0boot0\n\n"
                  "    sdb:\n\n      BSD Name: sdb\n" +
                  volumes({"sdb1", "sdb10", "md5", "md5p2", "dm-3"}) + "\n");
}

TEST(SysfsReport, NoBlockFolderGivesOnlyTheSection) {
    FakeMachine machine;
    EXPECT_EQ(reportOf(machine, "sda"), "Storage:\n\n");
}

// Holders that loop (which no kernel makes, but a broken tree can hold) end the walk: a device
// is never listed again below itself, and a disk lists at most 1024 volumes, however often the
// loop branches.
TEST(SysfsReport, HoldersThatLoopEndTheWalk) {
    struct Case {
        int devices; // dm-0 on vda, and each of dm-0 to dm-<devices - 1> holding all of them
        std::string volumes;
        size_t count;
    };
    const Case cases[] = {
        {1, volumes({"dm-0"}), 1},
        {2, volumes({"dm-0", "dm-1"}), 2},
        {8, "", 1024},
    };
    for (const Case &c : cases) {
        FakeMachine machine;
        const FakeDevice devices[] = {
            {Disk, "vda", "254:0", "pci0000:00/0000:00:02.0/virtio1/block/vda"},
            {Virtual, "dm-0", "253:0", "vda"},
        };
        machine.add(devices, std::size(devices));
        for (int i = 0; i < c.devices; ++i) {
            std::string name = "dm-" + std::to_string(i);
            for (int j = 0; j < c.devices; ++j) {
                std::string holder = "dm-" + std::to_string(j);
                std::string link = "sys/devices/virtual/block/";
                link.append(name).append("/holders/").append(holder).append(">../../");
                machine.change(link.append(holder));
            }
            std::string link = "sys/block/";
            link.append(name).append(">../devices/virtual/block/");
            machine.change(link.append(name));
        }
        // vda comes first; dm-1 and on, with nothing below them, follow as disks of their own.
        std::string report = reportOf(machine, "vda");
        size_t next = report.find("\n    dm-1:\n\n");
        std::string vda = next == std::string::npos ? report : report.substr(0, next + 1);
        size_t count = 0;
        for (size_t at = vda.find("\n          BSD Name: "); at != std::string::npos;
             at = vda.find("\n          BSD Name: ", at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, c.count) << c.devices << " devices";
        if (!c.volumes.empty()) {
            EXPECT_EQ(vda, "Storage:\n\n    vda:\n\n      BSD Name: vda\n" + c.volumes + "\n")
                << c.devices << " devices";
        }
    }
}

// --- Live mode ---------------------------------------------------------------------------

enum class Missing { Nothing, MountTable, Sys };

struct LiveRow {
    const char *name;
    IdbitsRootFacts root;  // the facts of "/"
    std::string mountinfo; // /proc/self/mountinfo
    // Nodes and links below /dev: "path=major:minor" makes a block device node, "path>target"
    // a link, "path" a plain file.
    std::vector<const char *> dev;
    const char *device; // the name searched for, null when there is no disk
    const char *serial; // the first line's serial, "(null)" for none
    const char *err;    // standard error of live mode
    Missing missing = Missing::Nothing;
    std::vector<std::string> changes = {}; // to the server, as FakeMachine::change takes them
};

// Rows print as their name in test names and failure messages.
void PrintTo(const LiveRow &row, std::ostream *os) {
    *os << row.name;
}

IdbitsRootFacts on(unsigned major, unsigned minor) {
    return IdbitsRootFacts{0, major, minor, true, 28};
}

IdbitsRootFacts onMount(unsigned major, unsigned minor, uint64_t mountId) {
    return IdbitsRootFacts{0, major, minor, true, mountId};
}

const std::string kExt4OnSda1 = "28 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";
const std::string kBtrfsSubvolume =
    "30 1 0:36 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/@\n";
const std::string kOverlayOverIt =
    "40 30 0:52 / / rw - overlay overlay rw,lowerdir=/a,upperdir=/b\n";
const char kNvmeSerial[] = "S4EWNX0N123456";
const char kSdaSerial[] = "WD-WCC4E1234567";

const LiveRow kLiveRows[] = {
    // --- Serial sources
    {"NvmePaddedSerial", on(259, 2), kExt4OnSda1, {}, "nvme0n1p2", kNvmeSerial, ""},
    {"SataSerialOnlyInUnitSerialPage", on(8, 1), kExt4OnSda1, {}, "sda1", kSdaSerial, ""},
    {"VirtioSerial", on(254, 16), kExt4OnSda1, {}, "vdb", "vdb-serial-01", ""},
    {"VirtioEmptySerial",
     on(254, 0),
     kExt4OnSda1,
     {},
     "vda",
     "(null)",
     "idbits: / is on vda (254:0), a disk with no serial number\n"},
    {"UsbStickWithSerial", on(8, 65), kExt4OnSda1, {}, "sde1", "4C530001234567890123", ""},
    // The root hub above it has a serial, which is its controller's and not the stick's.
    {"UsbStickWithoutSerial",
     on(8, 81),
     kExt4OnSda1,
     {},
     "sdf1",
     "(null)",
     "idbits: / is on sdf1 (8:81), on the disk sdf, which has no serial number\n"},
    // The nearest USB device has no serial; the hub above it has one, which is not the disk's.
    {"UsbStickBehindHubWithSerial",
     on(8, 97),
     kExt4OnSda1,
     {},
     "sdg1",
     "(null)",
     "idbits: / is on sdg1 (8:97), on the disk sdg, which has no serial number\n"},
    // --- Which source, when a disk has several: the first in the order above
    {"SerialBeforeDeviceSerial",
     on(254, 16),
     kExt4OnSda1,
     {},
     "vdb",
     "vdb-serial-01",
     "",
     Missing::Nothing,
     {"sys/block/vdb/device/serial=device-serial\n"}},
    {"DeviceSerialBeforeUnitSerialPage",
     on(259, 2),
     kExt4OnSda1,
     {},
     "nvme0n1p2",
     kNvmeSerial,
     "",
     Missing::Nothing,
     {"sys/block/nvme0n1/device/vpd_pg80=" + unitSerialPage("PAGE-SERIAL")}},
    {"UnitSerialPageBeforeUsbDevice",
     on(8, 65),
     kExt4OnSda1,
     {},
     "sde1",
     "PAGE-SERIAL",
     "",
     Missing::Nothing,
     {"sys/block/sde/device/vpd_pg80=" + unitSerialPage("PAGE-SERIAL")}},
    {"UnitSerialPageToItsStatedLength", on(8, 16), kExt4OnSda1, {}, "sdb", "SERIAL-B", ""},
    // --- A source that is there but cannot be read counts as absent; when that leaves no
    // serial, the line says which file failed and why
    {"SerialUnreadable",
     on(254, 16),
     kExt4OnSda1,
     {},
     "vdb",
     "(null)",
     "idbits: / is on vdb (254:16), a disk whose serial number cannot be read: "
     "/sys/block/vdb/serial: Is a directory\n",
     Missing::Nothing,
     {"sys/block/vdb/serial/"}},
    // Both files fail: the line names the one tried first, not the last.
    {"SerialAndDeviceSerialUnreadable",
     on(254, 16),
     kExt4OnSda1,
     {},
     "vdb",
     "(null)",
     "idbits: / is on vdb (254:16), a disk whose serial number cannot be read: "
     "/sys/block/vdb/serial: Is a directory\n",
     Missing::Nothing,
     {"sys/block/vdb/serial/", "sys/block/vdb/device/serial/"}},
    {"UnitSerialPageReadFails",
     on(8, 1),
     kExt4OnSda1,
     {},
     "sda1",
     "(null)",
     "idbits: / is on sda1 (8:1), on the disk sda, whose serial number cannot be read: "
     "/sys/block/sda/device/vpd_pg80: Input/output error\n",
     Missing::Nothing,
     {"sys/block/sda/device/vpd_pg80>/proc/self/mem"}},
    {"UnreadableSourceBeforeAReadableOne",
     on(254, 16),
     kExt4OnSda1,
     {},
     "vdb",
     "device-serial",
     "",
     Missing::Nothing,
     {"sys/block/vdb/serial/", "sys/block/vdb/device/serial=device-serial\n"}},
    // --- A FIFO where a file is expected reads as empty, without waiting for a writer
    {"FifosInPlaceOfFiles",
     on(8, 32),
     kExt4OnSda1,
     {},
     "sdc",
     "(null)",
     "idbits: / is on sdc (8:32), a disk with no serial number\n",
     Missing::Nothing,
     {"sys/block/sdc/device/vpd_pg80|", "sys/block/sdc/device/model|", "sys/block/sdc/serial|"}},
    // --- Stacked devices: their disk's serial, the first disk by name, never another's
    {"LvmOnPartition", on(253, 0), kExt4OnSda1, {}, "dm-0", kSdaSerial, ""},
    {"RaidPartition", on(259, 5), kExt4OnSda1, {}, "md0p1", "SERIAL-B", ""},
    {"Md1BesideMd127", on(9, 1), kExt4OnSda1, {}, "md1", "SERIAL-C", ""},
    {"Md127", on(9, 127), kExt4OnSda1, {}, "md127", kSdaSerial, ""},
    {"Dm1BesideDm10", on(253, 1), kExt4OnSda1, {}, "dm-1", "SERIAL-C", ""},
    {"Dm10OnRaidPartition", on(253, 10), kExt4OnSda1, {}, "dm-10", "SERIAL-B", ""},
    {"LoopDevice",
     on(7, 0),
     kExt4OnSda1,
     {},
     nullptr,
     "(null)",
     "idbits: / is on loop0 (7:0), which is not a disk\n"},
    {"StackedOnLoopDevice",
     on(253, 2),
     kExt4OnSda1,
     {},
     nullptr,
     "(null)",
     "idbits: / is on dm-2 (253:2), which is on no disk\n"},
    // --- Which mount is "/"
    // A chroot whose folder is no mount point: the table has no line for "/".
    {"ChrootWithoutRootLine",
     on(254, 16),
     "22 28 0:21 / /proc rw - proc proc rw\n",
     {},
     "vdb",
     "vdb-serial-01",
     ""},
    // A file system mounted over "/" after the process's root was fixed.
    {"MountedOverRoot",
     on(254, 16),
     "28 1 254:16 / / rw - ext4 /dev/vdb rw\n40 28 8:1 / / rw - ext4 /dev/sda1 rw\n",
     {},
     "vdb",
     "vdb-serial-01",
     ""},
    // btrfs: the sub-volume's device number is neither in /sys nor the table's; the mount id
    // finds its line, and the source its device.
    {"BtrfsSubvolume",
     onMount(0, 45, 30),
     kBtrfsSubvolume,
     {"nvme0n1p2=259:2"},
     "nvme0n1p2",
     kNvmeSerial,
     ""},
    {"RootListedTwiceLowerFirst",
     onMount(0, 45, 30),
     kBtrfsSubvolume + kOverlayOverIt,
     {"nvme0n1p2=259:2"},
     "nvme0n1p2",
     kNvmeSerial,
     ""},
    {"RootListedTwiceLowerLast",
     onMount(0, 45, 30),
     kOverlayOverIt + kBtrfsSubvolume,
     {"nvme0n1p2=259:2"},
     "nvme0n1p2",
     kNvmeSerial,
     ""},
    {"RootListedTwiceUpper",
     onMount(0, 52, 40),
     kBtrfsSubvolume + kOverlayOverIt,
     {"nvme0n1p2=259:2"},
     nullptr,
     "(null)",
     "idbits: / is on overlay (0:52), which is not a disk\n"},
    // A source that is a link to the node, with an escaped blank in its name.
    {"SourceIsLinkToNode",
     onMount(0, 46, 31),
     "31 1 0:46 / / rw - btrfs /dev/disk/by-label/root\\040fs rw\n",
     {"dm-0=253:0", "disk/by-label/root fs>../../dm-0"},
     "dm-0",
     kSdaSerial,
     ""},
    // A kernel without mount ids: the last "/" line with the device number of "/".
    {"WithoutMountId",
     IdbitsRootFacts{0, 0, 36, false, 0},
     "25 1 0:36 / / rw - btrfs /dev/sda1 rw\n30 25 0:36 / / rw - btrfs /dev/nvme0n1p2 rw\n",
     {"nvme0n1p2=259:2", "sda1=8:1"},
     "nvme0n1p2",
     kNvmeSerial,
     ""},
    // --- No disk
    {"ContainerOverlay",
     onMount(0, 52, 100),
     "100 90 0:52 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n",
     {},
     nullptr,
     "(null)",
     "idbits: / is on overlay (0:52), which is not a disk\n"},
    {"NetworkRoot",
     onMount(0, 53, 29),
     "29 1 0:53 / / rw - nfs4 server:/export rw\n",
     {},
     nullptr,
     "(null)",
     "idbits: / is on nfs4 (0:53), which is not a disk\n"},
    {"ChrootOnBtrfsWithoutRootLine",
     onMount(0, 45, 77),
     kExt4OnSda1,
     {},
     nullptr,
     "(null)",
     "idbits: / is on 0:45, which is not a disk, and /proc/self/mountinfo does not list its "
     "mount\n"},
    {"NoMountTable",
     onMount(0, 45, 30),
     "",
     {},
     nullptr,
     "(null)",
     "idbits: / is on 0:45, which is not a disk, and /proc/self/mountinfo cannot be read: No "
     "such file or directory\n",
     Missing::MountTable},
    {"MountTableUnreadable",
     onMount(0, 45, 30),
     "",
     {},
     nullptr,
     "(null)",
     "idbits: / is on 0:45, which is not a disk, and /proc/self/mountinfo cannot be read: Is a "
     "directory\n",
     Missing::MountTable,
     {"proc/self/mountinfo/"}},
    {"MountTableIsFifo",
     onMount(0, 45, 30),
     "",
     {},
     nullptr,
     "(null)",
     "idbits: / is on 0:45, which is not a disk, and /proc/self/mountinfo does not list its "
     "mount\n",
     Missing::MountTable,
     {"proc/self/mountinfo|"}},
    {"SourceNotBlockDevice",
     onMount(0, 45, 30),
     kBtrfsSubvolume,
     {"nvme0n1p2"},
     nullptr,
     "(null)",
     "idbits: / is on btrfs (0:45) from /dev/nvme0n1p2, which is not a block device\n"},
    {"SourceUnknownToSys",
     onMount(0, 45, 30),
     kBtrfsSubvolume,
     {"nvme0n1p2=259:99"},
     nullptr,
     "(null)",
     "idbits: / is on btrfs (0:45) from /dev/nvme0n1p2 (259:99), which /sys/dev/block does not "
     "list\n"},
    {"NoSys",
     on(254, 0),
     "28 1 254:0 / / rw - ext4 /dev/vda rw\n",
     {},
     nullptr,
     "(null)",
     "idbits: / is on 254:0, but /sys/dev/block cannot be read: No such file or directory\n",
     Missing::Sys},
    {"RootCannotBeExamined",
     IdbitsRootFacts{EACCES, 0, 0, false, 0},
     kExt4OnSda1,
     {},
     nullptr,
     "(null)",
     "idbits: /: Permission denied\n"},
};

// The ten lines for a serial, as report mode prints them.
std::string answerFor(const FakeMachine &machine, const std::string &serial);

struct LiveRun {
    int status;
    std::string out;
    std::string err;
};

LiveRun runIdbits(const std::vector<std::string> &arguments, const IdbitsMachine &live) {
    char *outText = nullptr;
    size_t outLength = 0;
    char *errText = nullptr;
    size_t errLength = 0;
    FILE *out = open_memstream(&outText, &outLength);
    FILE *err = open_memstream(&errText, &errLength);
    int status = CallIdbitsMain(arguments, live, out, err);
    fclose(out);
    fclose(err);
    LiveRun run{status, std::string(outText, outLength), std::string(errText, errLength)};
    free(outText);
    free(errText);
    return run;
}

std::string answerFor(const FakeMachine &machine, const std::string &serial) {
    std::string report = "S:\n  D:\n" +
                         (serial == "(null)" ? "" : "    Serial Number: " + serial + "\n") +
                         "    BSD Name: x\n";
    std::string path = machine.folder().write("answer.txt", report);
    return runIdbits({"x", path}, IdbitsLinuxMachine("/nonexistent")).out;
}

class LiveMode : public testing::TestWithParam<LiveRow> {
  protected:
    void SetUp() override {
        // A run that waits (on a FIFO, say) ends the test program rather than stalling it.
        alarm(60);
        const LiveRow &row = GetParam();
        if (row.missing != Missing::Sys) {
            buildServer(machine_);
        }
        if (row.missing != Missing::MountTable) {
            machine_.folder().write("proc/self/mountinfo", row.mountinfo);
        }
        for (const std::string &change : row.changes) {
            machine_.change(change);
        }
        for (std::string entry : row.dev) {
            size_t equals = entry.find('=');
            size_t arrow = entry.find('>');
            if (equals != std::string::npos) {
                if (!machine_.makeNode("dev/" + entry.substr(0, equals),
                                       entry.substr(equals + 1))) {
                    GTEST_SKIP() << "block device nodes cannot be made here (mknod needs root)";
                }
            } else if (arrow != std::string::npos) {
                machine_.folder().link("dev/" + entry.substr(0, arrow), entry.substr(arrow + 1));
            } else {
                machine_.folder().write("dev/" + entry, "not a device node\n");
            }
        }
    }

    void TearDown() override { alarm(0); }

    const IdbitsMachine &live() const { return live_; }

    FakeMachine machine_;
    IdbitsRootFacts root_ = GetParam().root;
    IdbitsLinuxMachine live_{machine_.path().c_str(), &root_};
};

TEST_P(LiveMode, FindsTheRootDisksSerialOrSaysWhy) {
    LiveRun run = runIdbits({}, live());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, answerFor(machine_, GetParam().serial));
    EXPECT_EQ(run.err, GetParam().err);
}

// The live report, saved, gives the same answer in report mode.
TEST_P(LiveMode, ReportOptionRoundTrip) {
    LiveRun report = runIdbits({"--report"}, live());
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.out.substr(0, 10), "Storage:\n\n");
    const char *device = GetParam().device;
    if (device == nullptr) {
        EXPECT_EQ(report.err, GetParam().err);
        return;
    }
    EXPECT_EQ(report.err, std::string("idbits: looking for ") + device + "\n");
    std::string saved = machine_.folder().write("saved.txt", report.out);
    LiveRun again = runIdbits({device, saved}, live());
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, runIdbits({}, live()).out);
    EXPECT_EQ(again.err, "");
}

// A text of the rows (plain ASCII) as a JSON string.
std::string jsonString(const std::string &text) {
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    }
    return quoted + "\"";
}

// The JSON object that --json prints for the answer that the ten lines give.
std::string jsonFor(const LiveRow &row, const std::string &lines) {
    std::string device = row.device != nullptr ? jsonString(row.device) : "null";
    if (std::string(row.serial) == "(null)") {
        std::string why = std::string(row.err).substr(8);
        return "{\"device\":" + device +
               ",\"serial\":null,\"error\":" + jsonString(why.substr(0, why.size() - 1)) + "}\n";
    }
    size_t formAt = lines.find("Our version is ") + 15;
    std::string form = lines.substr(formAt, lines.find('\n', formAt) - formAt);
    std::string words;
    for (size_t at = lines.find("\t\t\t"); at != std::string::npos;
         at = lines.find("\t\t\t", at + 1)) {
        if (!words.empty()) {
            words += ',';
        }
        words.append(lines, at + 3, lines.find('\n', at) - at - 3);
    }
    return "{\"device\":" + device + ",\"serial\":" + jsonString(row.serial) +
           ",\"form\":" + jsonString(form) + ",\"words\":[" + words + "]}\n";
}

// --json gives the same answer as one object, the same line on standard error and status.
TEST_P(LiveMode, JSONGivesTheSameAnswer) {
    LiveRun run = runIdbits({"--json"}, live());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, jsonFor(GetParam(), answerFor(machine_, GetParam().serial)));
    EXPECT_EQ(run.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(FakeServer, LiveMode, testing::ValuesIn(kLiveRows),
                         [](const auto &info) { return std::string(info.param.name); });

// The live report's lines are read whole: a serial longer than the 255 characters that a
// saved report's lines are read in, with a colon in what would be cut off, stays one serial.
TEST(LiveModeLongSerial, StaysWhole) {
    FakeMachine machine;
    buildServer(machine);
    machine.folder().write("proc/self/mountinfo", kExt4OnSda1);
    const std::string serial = std::string(240, 'S') + "-PART:" + std::string(54, 'T');
    machine.change("sys/block/vdb/serial=" + serial + "\n");
    IdbitsRootFacts root = on(254, 16);
    LiveRun run = runIdbits({}, IdbitsLinuxMachine(machine.path().c_str(), &root));
    EXPECT_EQ(run.out, answerFor(machine, serial.substr(0, 14)).replace(21, 14, serial));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// A serial's bytes reach JSON whole: escaped where a terminal or a parser would act on them,
// in base64 when they are not UTF-8.
TEST(LiveModeJSON, SerialsOfAnyBytes) {
    const struct {
        std::string serial;
        std::string member;
    } rows[] = {
        {"A\"B\\C", "\"serial\":\"A\\\"B\\\\C\""},
        {"X\x7f\xc2\x85\xe2\x80\xa8\xe2\x81\xa6\xc3\xa9Y",
         "\"serial\":\"X\\u007f\\u0085\\u2028\\u2066\xc3\xa9Y\""},
        {"AB\xff", "\"serial_base64\":\"QUL/\""},
        {"\xc0\x80Z", "\"serial_base64\":\"wIBa\""},
    };
    for (const auto &row : rows) {
        FakeMachine machine;
        buildServer(machine);
        machine.folder().write("proc/self/mountinfo", kExt4OnSda1);
        machine.change("sys/block/vdb/serial=" + row.serial + "\n");
        IdbitsRootFacts root = on(254, 16);
        LiveRun run = runIdbits({"--json"}, IdbitsLinuxMachine(machine.path().c_str(), &root));
        EXPECT_NE(run.out.find("{\"device\":\"vdb\"," + row.member + ",\"form"), std::string::npos)
            << run.out;
        EXPECT_EQ(run.status, 0);
    }
}

// --- The real system ---------------------------------------------------------------------

std::string trimmed(std::string text) {
    text = text.substr(0, text.find('\n'));
    size_t begin = text.find_first_not_of(" \t\r\v\f");
    size_t end = text.find_last_not_of(" \t\r\v\f");
    return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

TEST(RealLiveMode, PrintsTheSerialThatSysfsShows) {
    struct stat info {};
    ASSERT_EQ(stat("/", &info), 0);
    fs::path link = "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                    std::to_string(minor(info.st_dev));
    std::error_code error;
    fs::path device = fs::canonical(link, error);
    if (error) {
        GTEST_SKIP() << "the root file system is not on a block device (" << link.string()
                     << " is missing)";
    }
    if (fs::exists(device / "slaves") && !fs::is_empty(device / "slaves")) {
        GTEST_SKIP() << "the root file system is on a stacked device (" << device.string() << ")";
    }
    if (device.string().find("/devices/virtual/") != std::string::npos) {
        GTEST_SKIP() << "the root file system is on a virtual device (" << device.string() << ")";
    }
    fs::path disk = fs::exists(device / "partition") ? device.parent_path() : device;
    std::string serial;
    for (const char *name : {"serial", "device/serial"}) {
        if (serial.empty()) {
            serial = trimmed(ReadWholeFile((disk / name).string()));
        }
    }
    std::string pg80 = ReadWholeFile((disk / "device/vpd_pg80").string());
    if (serial.empty() && pg80.size() > 4) {
        serial = trimmed(pg80.substr(4, static_cast<unsigned char>(pg80[3])));
    }
    if (serial.empty() && disk.string().find("/usb") != std::string::npos) {
        GTEST_SKIP() << "the root disk is a USB device (" << disk.string() << ")";
    }

    ProgramResult result = RunProgram(IDBITS_BIN, {});
    EXPECT_EQ(result.status, 0);
    if (serial.empty()) {
        EXPECT_EQ(result.err.rfind("idbits: / is on " + device.filename().string() + " (", 0), 0U)
            << result.err;
    } else {
        EXPECT_EQ(result.err, "");
    }
    std::string expected = serial.empty() ? "(null)" : serial;
    std::string form = (serial + std::string(14, '0')).substr(0, 14);
    EXPECT_EQ(result.out.substr(0, result.out.find("MyIDBits")),
              "The Serial Number is " + expected + "\nOur version is " + form + "\n")
        << "root device " << device.string();
}

// On whatever this machine's root is on: the saved live report gives live mode's answer.
TEST(RealLiveMode, ReportOptionRoundTrip) {
    ProgramResult report = RunProgram(IDBITS_BIN, {"--report"});
    EXPECT_EQ(report.status, 0);
    const std::string prefix = "idbits: looking for ";
    if (report.err.rfind(prefix, 0) != 0) {
        GTEST_SKIP() << "live mode finds no disk here: " << report.err;
    }
    std::string device = report.err.substr(prefix.size(), report.err.size() - prefix.size() - 1);
    TemporaryFolder folder;
    std::string saved = folder.write("saved.txt", report.out);
    EXPECT_EQ(RunProgram(IDBITS_BIN, {device, saved}).out, RunProgram(IDBITS_BIN, {}).out);
}

} // namespace
