// Live mode on a machine held in memory and built from the input: its disks, partitions and
// stacked devices with their "dev" numbers and links, the files that give serials and models
// ("serial", "device/serial", the bytes of "device/vpd_pg80", "device/model", and those of USB
// devices above a disk), which of them are folders, FIFOs or unreadable, links whose targets
// the input writes, the lines of /proc/self/mountinfo, device nodes under /dev and the facts of
// "/". Each run finds the root device, builds and reads the report and prints the answer, or
// the report itself, or the answer as JSON, to a stream in memory. Checked after every run: an
// answer is ten lines, or one JSON object on one line with no control byte in it, and what a
// terminal is sent holds no control code but the layout's own tabs and newlines and
// only well-formed UTF-8 without C1, bidirectional or separator characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "IdbitsLiveMode.h"
#include "IdbitsOutput.h"
#include "MemoryMachine.h"

namespace {

using Kind = MemoryMachine::Kind;

// Names and places the kernel gives, so that the input reaches deep paths without having to
// spell them; the input may also spell names and targets of its own.
const char *const kNames[] = {"sda",   "sda1", "sda2",  "sdb", "nvme0n1", "nvme0n1p2", "md1",
                              "md127", "dm-0", "dm-10", "vda", "loop0",   "sr0"};
const char *const kBuses[] = {
    "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block",
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block",
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4.2/1-4.2:1.0/host8/block",
    "/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
    "/sys/devices/pci0000:00/0000:00:02.0/virtio1/block",
};

struct Device {
    std::string name;
    std::string folder;
};

std::string pick(FuzzedDataProvider &input, const char *const *choices, size_t count) {
    size_t index = input.ConsumeIntegralInRange<size_t>(0, count);
    return index < count ? choices[index] : input.ConsumeRandomLengthString(16);
}

// Something that is no plain file where one is expected.
void addOddFile(FuzzedDataProvider &input, MemoryMachine &machine, const std::string &path) {
    const Kind kinds[] = {Kind::Folder, Kind::Fifo, Kind::Unreadable};
    machine.add(path, kinds[input.ConsumeIntegralInRange<size_t>(0, 2)]);
}

// A file's place holds bytes, or now and then something that is no plain file.
void addFile(FuzzedDataProvider &input, MemoryMachine &machine, const std::string &path) {
    if (input.ConsumeIntegralInRange<int>(0, 9) == 0) {
        addOddFile(input, machine, path);
    } else {
        machine.add(path, Kind::File, input.ConsumeRandomLengthString(300));
    }
}

// A link to target, or to a place that the input names.
void addLink(FuzzedDataProvider &input, MemoryMachine &machine, const std::string &path,
             const std::string &target) {
    bool own = input.ConsumeIntegralInRange<int>(0, 7) == 0;
    machine.add(path, Kind::Link, own ? input.ConsumeRandomLengthString(40) : target);
}

void addSerialFiles(FuzzedDataProvider &input, MemoryMachine &machine, const Device &device) {
    const char *const files[] = {"serial", "device/serial", "device/vpd_pg80", "device/model"};
    for (const char *file : files) {
        if (input.ConsumeBool()) {
            addFile(input, machine, device.folder + "/" + file);
        }
    }
    // A USB device somewhere above: its idVendor, and perhaps its serial.
    if (input.ConsumeBool()) {
        std::string above = device.folder;
        for (int up = input.ConsumeIntegralInRange<int>(1, 8); up > 0 && above.size() > 1; --up) {
            above.resize(std::min(above.rfind('/'), above.size() - 1));
        }
        machine.add(above + "/idVendor", Kind::File, "0781\n");
        if (input.ConsumeBool()) {
            addFile(input, machine, above + "/serial");
        }
    }
}

// A name of the kernel's or the input's, made unique as the kernel's are.
std::string deviceName(FuzzedDataProvider &input, const std::vector<Device> &devices) {
    std::string name = pick(input, kNames, std::size(kNames));
    for (const Device &device : devices) {
        if (device.name == name) {
            name += std::to_string(devices.size());
        }
    }
    return name;
}

Device addDevice(FuzzedDataProvider &input, MemoryMachine &machine,
                 const std::vector<Device> &devices) {
    Device device{deviceName(input, devices), ""};
    int kind = input.ConsumeIntegralInRange<int>(0, 2);
    if (kind == 1 && !devices.empty()) { // a partition of an earlier device
        const Device &whole = devices[input.ConsumeIntegralInRange<size_t>(0, devices.size() - 1)];
        device.folder = whole.folder + "/" + device.name;
        machine.add(device.folder + "/partition", Kind::File, "1\n");
        machine.add(whole.folder + "/holders", Kind::Folder);
    } else if (kind == 2) { // stacked on earlier devices, or on none
        device.folder = "/sys/devices/virtual/block/" + device.name;
        machine.add(device.folder + "/slaves", Kind::Folder);
        for (const Device &below : devices) {
            if (input.ConsumeBool()) {
                addLink(input, machine, device.folder + "/slaves/" + below.name, below.folder);
                addLink(input, machine, below.folder + "/holders/" + device.name, device.folder);
            }
        }
        addLink(input, machine, "/sys/block/" + device.name, device.folder);
    } else {
        std::string bus = pick(input, kBuses, std::size(kBuses));
        device.folder = bus + "/" + device.name;
        machine.add(device.folder + "/slaves", Kind::Folder);
        addLink(input, machine, device.folder + "/device", bus.substr(0, bus.rfind('/')));
        addLink(input, machine, "/sys/block/" + device.name, device.folder);
        addSerialFiles(input, machine, device);
    }
    std::string number = input.ConsumeRandomLengthString(12);
    machine.add(device.folder + "/dev", Kind::File, number + "\n");
    addLink(input, machine, "/sys/dev/block/" + number, device.folder);
    return device;
}

// A line of the mount table: made of fields, some of them the input's, or the input's alone.
std::string mountLine(FuzzedDataProvider &input) {
    if (input.ConsumeIntegralInRange<int>(0, 5) == 0) {
        return input.ConsumeRandomLengthString(120);
    }
    std::string id = std::to_string(input.ConsumeIntegralInRange<unsigned>(0, 40));
    std::string number = std::to_string(input.ConsumeIntegralInRange<unsigned>(0, 260)) + ":" +
                         std::to_string(input.ConsumeIntegralInRange<unsigned>(0, 130));
    return id + " 1 " + number + " / " + (input.ConsumeBool() ? "/" : "/boot") + " rw shared:1 - " +
           input.ConsumeRandomLengthString(10) + " " + input.ConsumeRandomLengthString(40) + " rw";
}

void addMounts(FuzzedDataProvider &input, MemoryMachine &machine) {
    std::string table;
    for (int lines = input.ConsumeIntegralInRange<int>(0, 4); lines > 0; --lines) {
        table += mountLine(input) + "\n";
    }
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
        addOddFile(input, machine, "/proc/self/mountinfo");
    } else {
        machine.add("/proc/self/mountinfo", Kind::File, table);
    }
    for (int nodes = input.ConsumeIntegralInRange<int>(0, 2); nodes > 0; --nodes) {
        std::string path = "/dev/" + pick(input, kNames, std::size(kNames));
        if (input.ConsumeBool()) {
            machine.add(path, Kind::BlockDevice, "", input.ConsumeIntegralInRange<unsigned>(0, 260),
                        input.ConsumeIntegralInRange<unsigned>(0, 130));
        } else {
            addLink(input, machine, path, pick(input, kNames, std::size(kNames)));
        }
    }
}

IdbitsRootFacts rootFacts(FuzzedDataProvider &input) {
    IdbitsRootFacts facts{};
    facts.statError = input.ConsumeIntegralInRange<int>(0, 15) == 0 ? 13 : 0;
    facts.major = input.ConsumeIntegralInRange<unsigned>(0, 260);
    facts.minor = input.ConsumeIntegralInRange<unsigned>(0, 130);
    facts.hasMountId = input.ConsumeBool();
    facts.mountId = input.ConsumeIntegralInRange<uint64_t>(0, 40);
    return facts;
}

// The length of the well-formed UTF-8 character at text (by the code point it decodes to and
// the shortest form of that point), or 0.
size_t characterLength(const unsigned char *text, size_t length, uint32_t *point) {
    size_t size = text[0] < 0x80       ? 1
                  : text[0] >> 5 == 6  ? 2
                  : text[0] >> 4 == 14 ? 3
                  : text[0] >> 3 == 30 ? 4
                                       : 0;
    if (size == 0 || size > length) {
        return 0;
    }
    uint32_t value = size == 1 ? text[0] : text[0] & (0x7fU >> size);
    for (size_t i = 1; i < size; ++i) {
        if (text[i] >> 6 != 2) {
            return 0;
        }
        value = value << 6 | (text[i] & 0x3fU);
    }
    const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < shortest[size] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        return 0;
    }
    *point = value;
    return size;
}

// Stops the run when a terminal would be sent anything it could act on.
void checkSafeForTerminal(const std::string &text) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t i = 0; i < text.size();) {
        uint32_t point = 0;
        size_t size = characterLength(bytes + i, text.size() - i, &point);
        bool control = point < 0x20 ? point != '\n' && point != '\t' : point == 0x7f;
        bool hidden = (point >= 0x80 && point <= 0x9f) || (point >= 0x2028 && point <= 0x202e) ||
                      (point >= 0x2066 && point <= 0x2069);
        if (size == 0 || control || hidden) {
            abort();
        }
        i += size;
    }
}

size_t countLines(const std::string &text) {
    size_t lines = 0;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

std::string streamText(char *text, size_t length) {
    std::string copy(text != nullptr ? text : "", text != nullptr ? length : 0);
    free(text);
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider input(data, size);
    MemoryMachine machine(rootFacts(input));
    machine.add("/sys/devices/virtual/block", Kind::Folder);
    machine.add("/sys/dev/block", Kind::Folder);
    std::vector<Device> devices;
    for (int count = input.ConsumeIntegralInRange<int>(0, 8); count > 0; --count) {
        devices.push_back(addDevice(input, machine, devices));
    }
    addMounts(input, machine);
    bool reportOnly = input.ConsumeBool();
    bool terminal = input.ConsumeBool();
    const IdbitsLiveForm form = reportOnly            ? IdbitsLiveForm::Report
                                : input.ConsumeBool() ? IdbitsLiveForm::JSON
                                                      : IdbitsLiveForm::Lines;

    char *outText = nullptr;
    size_t outLength = 0;
    char *errText = nullptr;
    size_t errLength = 0;
    FILE *out = open_memstream(&outText, &outLength);
    FILE *err = open_memstream(&errText, &errLength);
    int status = 0;
    {
        IdbitsOutput output(out, err, terminal, terminal);
        status = IdbitsRunLiveMode(machine, form, output);
    }
    fclose(out);
    fclose(err);
    std::string printed = streamText(outText, outLength);
    std::string said = streamText(errText, errLength);
    if (form == IdbitsLiveForm::Lines && status == 0 &&
        (countLines(printed) != 10 || printed.rfind("The ", 0) != 0)) {
        abort();
    }
    if (form == IdbitsLiveForm::JSON &&
        (printed.rfind("{\"device\":", 0) != 0 || printed.size() < 3 ||
         printed.compare(printed.size() - 2, 2, "}\n") != 0 ||
         std::any_of(printed.begin(), printed.end() - 1,
                     [](char byte) { return static_cast<unsigned char>(byte) < 0x20; }))) {
        abort();
    }
    if (terminal) {
        checkSafeForTerminal(printed);
        checkSafeForTerminal(said);
    }
    return 0;
}
