#include "IdbitsDiskSerial.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IdbitsFiles.h"

namespace {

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

// A USB root hub is named usb<bus>; its "serial" is the address of its host controller.
bool isRootHub(const char *folder) {
    const char *name = IdbitsBaseName(folder);
    return strncmp(name, "usb", 3) == 0 && name[3] >= '0' && name[3] <= '9';
}

// Walks up from the disk's device, within sys/devices, to the first USB device.
const char *readUsbSerial(const char *rootFolder, const char *disk, char *buffer, size_t size) {
    char path[PATH_MAX];
    char devices[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, disk, "device") ||
        !IdbitsJoinPath(devices, sizeof devices, rootFolder, "sys/devices")) {
        return nullptr;
    }
    char *folder = realpath(path, nullptr);
    char *top = realpath(devices, nullptr);
    const char *serial = nullptr;
    size_t topLength = top != nullptr ? strlen(top) : 0;
    while (folder != nullptr && top != nullptr && strncmp(folder, top, topLength) == 0 &&
           folder[topLength] == '/') {
        if (IdbitsPathExists(folder, "idVendor")) {
            if (!isRootHub(folder)) {
                serial = IdbitsReadValue(folder, "serial", buffer, size);
            }
            break;
        }
        *strrchr(folder, '/') = '\0';
    }
    free(folder);
    free(top);
    return serial;
}

} // namespace

const char *IdbitsReadDiskSerial(const char *rootFolder, const char *disk, char *buffer,
                                 size_t size) {
    const char *serial = IdbitsReadValue(disk, "serial", buffer, size);
    if (serial == nullptr) {
        serial = IdbitsReadValue(disk, "device/serial", buffer, size);
    }
    if (serial == nullptr) {
        serial = readUnitSerialPage(disk, buffer, size);
    }
    if (serial == nullptr) {
        serial = readUsbSerial(rootFolder, disk, buffer, size);
    }
    return serial;
}
