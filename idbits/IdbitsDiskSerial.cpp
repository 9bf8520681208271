/*
 * Looks for a disk's serial in several sysfs places, one after another, until one gives text that
 * is not blank. Each helper returns null alike for a source that is absent, unreadable or blank,
 * and that null sends the search on to the next. All of them read into the caller's one buffer, so
 * the result points into it and lasts only until the buffer is used again.
 */
#include "IdbitsDiskSerial.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The SCSI unit serial number page: a four-byte header whose last two bytes give the length
// of the text that follows.
const char *readUnitSerialPage(const IdbitsMachine &machine, const char *disk, char *buffer,
                               size_t size, IdbitsReadFailure *failure) {
    char path[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, disk, "device/vpd_pg80")) {
        return nullptr;
    }
    ssize_t length = machine.readFile(path, buffer, size);
    if (length < 0) {
        IdbitsNoteReadFailure(path, failure);
        return nullptr;
    }
    // Fewer than four bytes is not a whole header, and the subtraction below would wrap around.
    if (length < 4) {
        return nullptr;
    }
    auto *bytes = reinterpret_cast<unsigned char *>(buffer);
    // The length is big-endian: 0x01 0x2C claims 300 bytes. If the read gave 24 bytes in all, 20
    // are available and the smaller number wins.
    size_t textLength = static_cast<size_t>(bytes[2]) << 8 | bytes[3];
    size_t available = static_cast<size_t>(length) - 4;
    const char *value =
        IdbitsTrimValue(buffer + 4, textLength < available ? textLength : available);
    return *value != '\0' ? value : nullptr;
}

// A USB root hub is named usb<bus>; its "serial" is the address of its host controller.
bool isRootHub(const char *folder) {
    const char *name = IdbitsBaseName(folder);
    return strncmp(name, "usb", 3) == 0 && name[3] >= '0' && name[3] <= '9';
}

// Walks up from the disk's device, within /sys/devices, to the first USB device.
const char *readUsbSerial(const IdbitsMachine &machine, const char *disk, char *buffer, size_t size,
                          IdbitsReadFailure *failure) {
    char path[PATH_MAX];
    char folder[PATH_MAX];
    char top[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, disk, "device") ||
        !machine.resolvePath(path, folder, sizeof folder) ||
        !machine.resolvePath("/sys/devices", top, sizeof top)) {
        return nullptr;
    }
    size_t topLength = strlen(top);
    // The slash test ends the walk once folder is cut back to top itself, and keeps out a sibling
    // that merely starts with the same letters. It also ensures that strrchr finds a slash.
    while (strncmp(folder, top, topLength) == 0 && folder[topLength] == '/') {
        if (IdbitsPathExists(machine, folder, "idVendor")) {
            return isRootHub(folder)
                       ? nullptr
                       : IdbitsReadValue(machine, folder, "serial", buffer, size, failure);
        }
        *strrchr(folder, '/') = '\0';
    }
    return nullptr;
}

} // namespace

const char *IdbitsReadDiskSerial(const IdbitsMachine &machine, const char *disk,
                                 const IdbitsDiskEntries &entries, char *buffer, size_t size,
                                 IdbitsReadFailure *failure) {
    const char *serial =
        entries.serial ? IdbitsReadValue(machine, disk, "serial", buffer, size, failure) : nullptr;
    if (serial != nullptr || !entries.device) {
        return serial;
    }
    serial = IdbitsReadValue(machine, disk, "device/serial", buffer, size, failure);
    if (serial == nullptr) {
        serial = readUnitSerialPage(machine, disk, buffer, size, failure);
    }
    if (serial == nullptr) {
        serial = readUsbSerial(machine, disk, buffer, size, failure);
    }
    return serial;
}
