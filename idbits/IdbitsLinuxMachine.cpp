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

// Names gathered one after another, NUL-ended, in one growing block.
struct NameBlock {
    char *text = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    int count = 0;
};

bool appendName(NameBlock &block, const char *name) {
    size_t size = strlen(name) + 1;
    if (block.length + size > block.capacity) {
        size_t capacity = block.capacity == 0 ? 512 : block.capacity * 2;
        while (capacity < block.length + size) {
            capacity *= 2;
        }
        auto *grown = static_cast<char *>(realloc(block.text, capacity));
        if (grown == nullptr) {
            return false;
        }
        block.text = grown;
        block.capacity = capacity;
    }
    memcpy(block.text + block.length, name, size);
    block.length += size;
    ++block.count;
    return true;
}

// The names of the open folder's entries but those beginning with ".", read with getdents64
// itself: opendir would add an fstat, and scandir a copy of every entry.
bool gatherNames(int fd, NameBlock &block) {
    alignas(dirent64) char buffer[16 * 1024];
    for (;;) {
        ssize_t got = getdents64(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return got == 0;
        }
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            if (entry->d_name[0] != '.' && !appendName(block, entry->d_name)) {
                errno = ENOMEM;
                return false;
            }
            at += entry->d_reclen;
        }
    }
}

// Byte order, whatever the locale says.
int byText(const void *a, const void *b) {
    return strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

// The gathered names into list, sorted; false when the memory cannot be had.
bool sortNames(const NameBlock &block, IdbitsFolderList *list) {
    if (block.count == 0) {
        return true;
    }
    auto count = static_cast<size_t>(block.count);
    auto *order = static_cast<const char **>(malloc(count * sizeof(const char *)));
    auto *names = static_cast<char *>(malloc(block.length));
    if (order == nullptr || names == nullptr) {
        free(order);
        free(names);
        return false;
    }
    const char *name = block.text;
    for (size_t i = 0; i < count; ++i, name += strlen(name) + 1) {
        order[i] = name;
    }
    qsort(order, count, sizeof(const char *), byText);
    char *next = names;
    for (size_t i = 0; i < count; ++i) {
        size_t size = strlen(order[i]) + 1;
        memcpy(next, order[i], size);
        next += size;
    }
    free(order);
    list->names = names;
    list->count = block.count;
    return true;
}

// Writes path with every link followed into full (PATH_MAX bytes), as realpath does: the name
// the kernel gives the opened path, in three calls where realpath reads each part of the path
// as a link; realpath itself where /proc has no such name (not mounted, or a name outside the
// process's root or of something removed meanwhile).
bool canonicalPath(const char *path, char *full) {
    int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, full, PATH_MAX - 1);
    close(fd);
    if (length > 0 && length < PATH_MAX - 1 && full[0] == '/') {
        full[length] = '\0';
        if (strstr(full, " (deleted)") == nullptr) {
            return true;
        }
    }
    return realpath(path, full) != nullptr;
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
    int fd = locate(path, located)
                 ? open(located, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                 : -1;
    if (fd < 0) {
        return false;
    }
    NameBlock block;
    bool listed = gatherNames(fd, block);
    int saved = errno;
    close(fd);
    if (listed && !sortNames(block, list)) {
        listed = false;
        saved = ENOMEM;
    }
    free(block.text);
    errno = saved;
    return listed;
}

bool IdbitsLinuxMachine::resolvePath(const char *path, char *resolved, size_t size) const {
    char located[PATH_MAX];
    char full[PATH_MAX];
    if (!locate(path, located) || !canonicalPath(located, full)) {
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
