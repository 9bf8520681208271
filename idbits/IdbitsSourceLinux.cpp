// Live mode on Linux: the root device from /proc/self/mountinfo and /sys/dev/block, the report
// from /sys/block. No privileges, no udev, no external command.
#include "IdbitsSource.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "IdbitsFiles.h"
#include "IdbitsSysfsReport.h"
#include "ReportNode.h"

namespace {

struct RootMount {
    unsigned major;
    unsigned minor;
    char source[PATH_MAX];
};

// Undoes the octal escapes (\040 for a space) of a mountinfo field, in place.
void unescapeField(char *field) {
    char *out = field;
    for (const char *in = field; *in != '\0'; ++out) {
        if (in[0] == '\\' && in[1] >= '0' && in[1] <= '7' && in[2] >= '0' && in[2] <= '7' &&
            in[3] >= '0' && in[3] <= '7') {
            *out = static_cast<char>((in[1] - '0') << 6 | (in[2] - '0') << 3 | (in[3] - '0'));
            in += 4;
        } else {
            *out = *in++;
        }
    }
    *out = '\0';
}

// Reads one mountinfo line: "id parent major:minor root mountpoint options [optional...] -
// fstype source superoptions". Returns true when it is a mount at "/", filling mount.
bool parseRootMount(char *line, RootMount *mount) {
    char *save = nullptr;
    char *fields[5] = {};
    for (int i = 0; i < 5; ++i) {
        fields[i] = strtok_r(i == 0 ? line : nullptr, " \n", &save);
        if (fields[i] == nullptr) {
            return false;
        }
    }
    unescapeField(fields[4]);
    if (strcmp(fields[4], "/") != 0 ||
        sscanf(fields[2], "%u:%u", &mount->major, &mount->minor) != 2) {
        return false;
    }
    mount->source[0] = '\0';
    for (char *field = strtok_r(nullptr, " \n", &save); field != nullptr;
         field = strtok_r(nullptr, " \n", &save)) {
        if (strcmp(field, "-") == 0) {
            strtok_r(nullptr, " \n", &save); // the file system type
            char *source = strtok_r(nullptr, " \n", &save);
            if (source != nullptr) {
                unescapeField(source);
                snprintf(mount->source, sizeof mount->source, "%s", source);
            }
            break;
        }
    }
    return true;
}

// Finds the mount at "/" that is in effect: the last one listed, since mounts can be stacked.
bool findRootMount(const char *rootFolder, RootMount *mount) {
    char path[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, rootFolder, "proc/self/mountinfo")) {
        return false;
    }
    FILE *file = fopen(path, "re");
    if (file == nullptr) {
        return false;
    }
    bool found = false;
    char *line = nullptr;
    size_t capacity = 0;
    RootMount candidate{};
    while (getline(&line, &capacity, file) >= 0) {
        if (parseRootMount(line, &candidate)) {
            *mount = candidate;
            found = true;
        }
    }
    free(line);
    fclose(file);
    return found;
}

// The kernel name that /sys/dev/block gives for a device number, or null when it has none.
char *copyDeviceNameOfNumber(const char *rootFolder, unsigned major, unsigned minor) {
    char relative[64];
    snprintf(relative, sizeof relative, "sys/dev/block/%u:%u", major, minor);
    char path[PATH_MAX];
    char target[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, rootFolder, relative)) {
        return nullptr;
    }
    ssize_t length = readlink(path, target, sizeof target - 1);
    if (length <= 0) {
        return nullptr;
    }
    target[length] = '\0';
    const char *name = IdbitsBaseName(target);
    return *name != '\0' ? ReportCopyString(name) : nullptr;
}

// For a root whose device number names no block device (btrfs, major 0): the mount source,
// when it is the path of a block device.
char *copyDeviceNameOfSource(const char *rootFolder, const char *source) {
    char path[PATH_MAX];
    struct stat info {};
    if (source[0] != '/' || !IdbitsJoinPath(path, sizeof path, rootFolder, source) ||
        stat(path, &info) != 0 || !S_ISBLK(info.st_mode)) {
        return nullptr;
    }
    char *name = copyDeviceNameOfNumber(rootFolder, major(info.st_rdev), minor(info.st_rdev));
    if (name == nullptr && *IdbitsBaseName(source) != '\0') {
        name = ReportCopyString(IdbitsBaseName(source));
    }
    return name;
}

} // namespace

char *IdbitsCopyRootDeviceName(const char *rootFolder) {
    RootMount mount{};
    if (!findRootMount(rootFolder, &mount)) {
        return nullptr;
    }
    char *name = copyDeviceNameOfNumber(rootFolder, mount.major, mount.minor);
    if (name == nullptr) {
        name = copyDeviceNameOfSource(rootFolder, mount.source);
    }
    return name;
}

bool IdbitsOpenLiveReport(const char *rootFolder, IdbitsStream *stream) {
    *stream = IdbitsStream{nullptr, nullptr, false};
    char *text = nullptr;
    size_t length = 0;
    FILE *writer = open_memstream(&text, &length);
    if (writer == nullptr) {
        return false;
    }
    IdbitsWriteSysfsReport(rootFolder, writer);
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
    return IdbitsOpenTextStream(text, length, stream);
}
