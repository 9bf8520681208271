// Live mode on Linux: the root device and the report, from a fake /proc and /sys in a fresh
// folder, and once from the real system.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "IdbitsMain.h"
#include "IdbitsSource.h"
#include "IdbitsSysfsReport.h"
#include "IdbitsTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A machine with five disks:
// - vda, a virtio disk used whole, with a serial file and no model;
// - sda, a SCSI disk whose serial is only in its unit serial page, with two partitions and an
//   LVM volume (dm-0) on the second;
// - nvme0n1, whose serial and model are on its controller (device/), with two partitions;
// - sdb, with an empty serial file and nothing else, and one partition;
// - sdc, whose partition holds a RAID array that is partitioned in turn.
void makeFakeSystem(const TemporaryFolder &root) {
    root.write("sys/block/vda/serial", "78663418651947\n");

    root.write("sys/block/sda/device/model", "WDC WD10EZEX    \n");
    root.write("sys/block/sda/device/vpd_pg80", std::string("\0\x80\0\x0a  WD-123  ", 14) + "junk");
    root.write("sys/block/sda/sda1/partition", "1\n");
    root.write("sys/block/sda/sda2/partition", "2\n");
    root.makeFolder("sys/block/sda/sda2/holders");
    root.link("sys/block/sda/sda2/holders/dm-0", "../../../dm-0");
    root.makeFolder("sys/block/dm-0/holders");
    root.link("sys/block/dm-0/slaves/sda2", "../../sda/sda2");

    // Real sysfs lists disks as links into /sys/devices.
    root.write("sys/devices/pci0000:00/nvme/nvme0/serial", "S4EWNX0N123456 \n");
    root.write("sys/devices/pci0000:00/nvme/nvme0/model", "Samsung SSD 970\n");
    root.write("sys/devices/pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p1/partition", "1\n");
    root.write("sys/devices/pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p2/partition", "2\n");
    root.link("sys/devices/pci0000:00/nvme/nvme0/nvme0n1/device", "..");
    root.link("sys/block/nvme0n1", "../devices/pci0000:00/nvme/nvme0/nvme0n1");

    root.write("sys/block/sdb/serial", "\n");
    root.write("sys/block/sdb/sdb1/partition", "1\n");

    // A RAID array (md0) on sdc1, itself partitioned: its partitions are sdc's volumes too.
    root.write("sys/block/sdc/serial", "RAID-1\n");
    root.write("sys/block/sdc/sdc1/partition", "1\n");
    root.makeFolder("sys/block/sdc/sdc1/holders");
    root.link("sys/block/sdc/sdc1/holders/md0", "../../../md0");
    root.link("sys/block/md0/slaves/sdc1", "../../sdc/sdc1");
    root.write("sys/block/md0/md0p1/partition", "1\n");

    // Only the names at the ends of these links matter.
    root.link("sys/dev/block/254:0", "../../devices/pci0000:00/virtio1/block/vda");
    root.link("sys/dev/block/8:2", "../../devices/pci0000:00/ata1/block/sda/sda2");
    root.link("sys/dev/block/259:2", "../../devices/pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p2");
    root.link("sys/dev/block/8:17", "../../devices/pci0000:00/ata2/block/sdb/sdb1");
    root.link("sys/dev/block/253:0", "../../devices/virtual/block/dm-0");
    root.link("sys/dev/block/259:5", "../../devices/virtual/block/md0/md0p1");
    root.write("dev/sda2", "not a device node\n");
}

TEST(SysfsReport, DisksInTheSystemProfilerShape) {
    TemporaryFolder root;
    makeFakeSystem(root);
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    IdbitsWriteSysfsReport(root.path().c_str(), out);
    fclose(out);
    std::string report(text, length);
    free(text);
    // dm-0 is stacked on sda2, so it shows as a volume of sda and not as a disk of its own.
    EXPECT_EQ(report, "Storage:\n\n"
                      "    nvme0n1:\n\n"
                      "      Model: Samsung SSD 970\n"
                      "      Serial Number: S4EWNX0N123456\n"
                      "      BSD Name: nvme0n1\n"
                      "      Volumes:\n"
                      "        nvme0n1p1:\n          BSD Name: nvme0n1p1\n"
                      "        nvme0n1p2:\n          BSD Name: nvme0n1p2\n\n"
                      "    sda:\n\n"
                      "      Model: WDC WD10EZEX\n"
                      "      Serial Number: WD-123\n"
                      "      BSD Name: sda\n"
                      "      Volumes:\n"
                      "        sda1:\n          BSD Name: sda1\n"
                      "        sda2:\n          BSD Name: sda2\n"
                      "        dm-0:\n          BSD Name: dm-0\n\n"
                      "    sdb:\n\n"
                      "      BSD Name: sdb\n"
                      "      Volumes:\n"
                      "        sdb1:\n          BSD Name: sdb1\n\n"
                      "    sdc:\n\n"
                      "      Serial Number: RAID-1\n"
                      "      BSD Name: sdc\n"
                      "      Volumes:\n"
                      "        sdc1:\n          BSD Name: sdc1\n"
                      "        md0:\n          BSD Name: md0\n"
                      "        md0p1:\n          BSD Name: md0p1\n\n"
                      "    vda:\n\n"
                      "      Serial Number: 78663418651947\n"
                      "      BSD Name: vda\n\n");
}

TEST(SysfsReport, NoBlockFolderGivesOnlyTheSection) {
    TemporaryFolder root;
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    IdbitsWriteSysfsReport(root.path().c_str(), out);
    fclose(out);
    EXPECT_EQ(std::string(text, length), "Storage:\n\n");
    free(text);
}

struct LiveRow {
    const char *name;
    const char *mountinfo;
    const char *device; // the root device's name, null for none
    const char *serial; // the first output line's serial, "(null)" for none
};

// Rows print as their name in test names and failure messages.
void PrintTo(const LiveRow &row, std::ostream *os) {
    *os << row.name;
}

const LiveRow kLiveRows[] = {
    {"WholeDisk", "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n", "vda", "78663418651947"},
    {"Partition", "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n", "sda2", "WD-123"},
    {"NvmePartition", "28 1 259:2 / / rw - xfs /dev/nvme0n1p2 rw\n", "nvme0n1p2", "S4EWNX0N123456"},
    {"DiskWithoutSerial", "28 1 8:17 / / rw - ext4 /dev/sdb1 rw\n", "sdb1", "(null)"},
    {"LogicalVolumeOnPartition", "28 1 253:0 / / rw - ext4 /dev/mapper/vg-root rw\n", "dm-0",
     "WD-123"},
    {"PartitionOfRaidArray", "28 1 259:5 / / rw - ext4 /dev/md0p1 rw\n", "md0p1", "RAID-1"},
    // Mounts stacked on "/": the last one is in effect. A mount whose root field is "/" but
    // whose mount point is elsewhere does not count.
    {"LastRootMountWins",
     "20 1 8:17 / / rw - ext4 /dev/sdb1 rw\n28 20 254:0 / / rw - ext4 /dev/vda rw\n"
     "30 28 8:2 / /boot rw - ext4 /dev/sda2 rw\n",
     "vda", "78663418651947"},
    {"OptionalFields", "28 1 259:2 / / rw,relatime shared:1 master:2 - ext4 /dev/x rw\n",
     "nvme0n1p2", "S4EWNX0N123456"},
    // No block device under the root: a container's overlay, a btrfs subvolume whose source
    // is no device node here.
    {"OverlayRoot", "100 90 0:50 / / rw - overlay overlay rw,lowerdir=/a\n", nullptr, "(null)"},
    {"SourceNotBlockDevice", "28 1 0:31 / / rw - btrfs /dev/sda2 rw\n", nullptr, "(null)"},
    {"NoRootMount", "22 28 0:21 / /proc rw - proc proc rw\n", nullptr, "(null)"},
    {"DamagedLine", "28 1 254:0\n", nullptr, "(null)"},
};

class LiveMode : public testing::TestWithParam<LiveRow> {};

TEST_P(LiveMode, FindsRootDiskSerial) {
    TemporaryFolder root;
    makeFakeSystem(root);
    root.write("proc/self/mountinfo", GetParam().mountinfo);

    char *device = IdbitsCopyRootDeviceName(root.path().c_str());
    EXPECT_STREQ(device, GetParam().device);
    free(device);

    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    char *errText = nullptr;
    size_t errLength = 0;
    FILE *err = open_memstream(&errText, &errLength);
    char program[] = "idbits";
    char *argv[] = {program, nullptr};
    int status = IdbitsMain(1, argv, root.path().c_str(), out, err);
    fclose(out);
    fclose(err);
    std::string output(text, length);
    free(text);
    free(errText);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errLength, 0U);
    EXPECT_EQ(output.substr(0, output.find('\n') + 1),
              std::string("The Serial Number is ") + GetParam().serial + "\n");
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 10);
}

INSTANTIATE_TEST_SUITE_P(FakeSystems, LiveMode, testing::ValuesIn(kLiveRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LiveModeSource, MissingMountinfoMeansNoDevice) {
    TemporaryFolder root;
    makeFakeSystem(root);
    EXPECT_EQ(IdbitsCopyRootDeviceName(root.path().c_str()), nullptr);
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

    ProgramResult result = RunProgram(IDBITS_BIN, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::string expected = serial.empty() ? "(null)" : serial;
    std::string form = (serial + std::string(14, '0')).substr(0, 14);
    EXPECT_EQ(result.out.substr(0, result.out.find("MyIDBits")),
              "The Serial Number is " + expected + "\nOur version is " + form + "\n")
        << "root device " << device.string();
}

} // namespace
