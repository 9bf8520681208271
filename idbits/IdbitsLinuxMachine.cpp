// Live mode on Linux: no privileges, no udev, no external command.
#include "IdbitsLinuxMachine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "IdbitsFiles.h"

namespace {

int visibleEntry(const dirent *entry) {
    return entry->d_name[0] != '.';
}

// Byte order, whatever the locale says.
int byName(const dirent **a, const dirent **b) {
    return strcmp((*a)->d_name, (*b)->d_name);
}

// The names of entries, one after another in one block; false when it cannot be had.
bool joinNames(dirent **entries, int count, IdbitsFolderList *list) {
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        total += strlen(entries[i]->d_name) + 1;
    }
    list->names = count > 0 ? static_cast<char *>(malloc(total)) : nullptr;
    if (count > 0 && list->names == nullptr) {
        return false;
    }
    char *next = list->names;
    for (int i = 0; i < count; ++i) {
        size_t length = strlen(entries[i]->d_name) + 1;
        memcpy(next, entries[i]->d_name, length);
        next += length;
    }
    list->count = count;
    return true;
}

} // namespace

IdbitsLinuxMachine::IdbitsLinuxMachine(const char *rootFolder, const IdbitsRootFacts *facts)
    : rootFolder_(rootFolder), facts_(facts), resolvedRoot_{} {
    if (realpath(rootFolder, resolvedRoot_) == nullptr) {
        snprintf(resolvedRoot_, sizeof resolvedRoot_, "%s", rootFolder);
    }
}

IdbitsRootFacts IdbitsLinuxMachine::rootFacts() const {
    if (facts_ != nullptr) {
        return *facts_;
    }
    IdbitsRootFacts facts{};
    struct statx info {};
    if (statx(AT_FDCWD, rootFolder_, 0, STATX_BASIC_STATS | STATX_MNT_ID, &info) != 0) {
        facts.statError = errno != 0 ? errno : EIO;
        return facts;
    }
    facts.major = info.stx_dev_major;
    facts.minor = info.stx_dev_minor;
    facts.hasMountId = (info.stx_mask & STATX_MNT_ID) != 0;
    facts.mountId = facts.hasMountId ? info.stx_mnt_id : 0;
    return facts;
}

bool IdbitsLinuxMachine::locate(const char *path, char *located) const {
    if (!IdbitsJoinPath(located, PATH_MAX, rootFolder_, path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

int IdbitsLinuxMachine::openForReading(const char *path) const {
    char located[PATH_MAX];
    // Never wait on a FIFO or a device standing where a file is expected.
    return locate(path, located) ? open(located, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
}

ssize_t IdbitsLinuxMachine::readFile(const char *path, char *buffer, size_t size) const {
    int fd = openForReading(path);
    if (fd < 0) {
        return -1;
    }
    size_t total = 0;
    while (total + 1 < size) {
        ssize_t count = read(fd, buffer + total, size - 1 - total);
        if (count < 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return -1;
        }
        if (count == 0) {
            break;
        }
        total += static_cast<size_t>(count);
    }
    close(fd);
    buffer[total] = '\0';
    return static_cast<ssize_t>(total);
}

FILE *IdbitsLinuxMachine::openFile(const char *path) const {
    int fd = openForReading(path);
    if (fd < 0) {
        return nullptr;
    }
    FILE *file = fdopen(fd, "r");
    if (file == nullptr) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return file;
}

bool IdbitsLinuxMachine::listFolder(const char *path, IdbitsFolderList *list) const {
    *list = IdbitsFolderList{nullptr, 0};
    char located[PATH_MAX];
    dirent **entries = nullptr;
    int count = locate(path, located) ? scandir(located, &entries, visibleEntry, byName) : -1;
    if (count < 0) {
        return false;
    }
    bool listed = joinNames(entries, count, list);
    for (int i = 0; i < count; ++i) {
        free(entries[i]);
    }
    free(entries);
    if (!listed) {
        errno = ENOMEM;
    }
    return listed;
}

bool IdbitsLinuxMachine::resolvePath(const char *path, char *resolved, size_t size) const {
    char located[PATH_MAX];
    char full[PATH_MAX];
    if (!locate(path, located) || realpath(located, full) == nullptr) {
        return false;
    }
    // Back to the machine's own path: what lies below the root folder.
    const char *own = full;
    if (strcmp(resolvedRoot_, "/") != 0) {
        size_t length = strlen(resolvedRoot_);
        if (strncmp(full, resolvedRoot_, length) != 0 ||
            (full[length] != '/' && full[length] != '\0')) {
            errno = ENOENT; // a link that leads out of the machine
            return false;
        }
        own = full[length] == '\0' ? "/" : full + length;
    }
    int written = snprintf(resolved, size, "%s", own);
    if (written < 0 || static_cast<size_t>(written) >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

IdbitsNodeFacts IdbitsLinuxMachine::examine(const char *path) const {
    char located[PATH_MAX];
    struct stat info {};
    if (!locate(path, located) || stat(located, &info) != 0) {
        return IdbitsNodeFacts{IdbitsNodeKind::Missing, errno, 0, 0};
    }
    IdbitsNodeFacts facts{IdbitsNodeKind::Other, 0, 0, 0};
    if (S_ISREG(info.st_mode)) {
        facts.kind = IdbitsNodeKind::File;
    } else if (S_ISDIR(info.st_mode)) {
        facts.kind = IdbitsNodeKind::Folder;
    } else if (S_ISBLK(info.st_mode)) {
        facts = IdbitsNodeFacts{IdbitsNodeKind::BlockDevice, 0, major(info.st_rdev),
                                minor(info.st_rdev)};
    }
    return facts;
}
