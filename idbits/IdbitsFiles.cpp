#include "IdbitsFiles.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "ReportParse.h"

bool IdbitsJoinPath(char *buffer, size_t size, const char *first, const char *second) {
    size_t firstLength = strlen(first);
    while (firstLength > 0 && first[firstLength - 1] == '/') {
        --firstLength;
    }
    while (*second == '/') {
        ++second;
    }
    int written = snprintf(buffer, size, "%.*s/%s", static_cast<int>(firstLength), first, second);
    return written >= 0 && static_cast<size_t>(written) < size;
}

ssize_t IdbitsReadFile(const char *path, char *buffer, size_t size) {
    // Never wait on a FIFO or a device standing where a sysfs file is expected.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    size_t total = 0;
    while (total + 1 < size) {
        ssize_t count = read(fd, buffer + total, size - 1 - total);
        if (count < 0) {
            close(fd);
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

char *IdbitsTrimValue(char *text, size_t length) {
    size_t end = 0;
    while (end < length && text[end] != '\0' && text[end] != '\n' && text[end] != '\r') {
        ++end;
    }
    while (end > 0 && ReportIsSpace(text[end - 1])) {
        --end;
    }
    text[end] = '\0';
    char *start = text;
    while (ReportIsSpace(*start)) {
        ++start;
    }
    return start;
}

const char *IdbitsBaseName(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool IdbitsPathExists(const char *folder, const char *name) {
    char path[PATH_MAX];
    return IdbitsJoinPath(path, sizeof path, folder, name) && access(path, F_OK) == 0;
}

namespace {

int visibleEntry(const dirent *entry) {
    return entry->d_name[0] != '.';
}

int byName(const dirent **a, const dirent **b) {
    return strcmp((*a)->d_name, (*b)->d_name);
}

} // namespace

int IdbitsListFolder(const char *path, dirent ***entries) {
    *entries = nullptr;
    int count = scandir(path, entries, visibleEntry, byName);
    if (count < 0) {
        *entries = nullptr;
        return 0;
    }
    return count;
}

void IdbitsFreeFolderList(dirent **entries, int count) {
    for (int i = 0; i < count; ++i) {
        free(entries[i]);
    }
    free(entries);
}

bool IdbitsFolderHasEntries(const char *folder, const char *name) {
    char path[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, folder, name)) {
        return false;
    }
    dirent **entries = nullptr;
    int count = IdbitsListFolder(path, &entries);
    IdbitsFreeFolderList(entries, count);
    return count > 0;
}

const char *IdbitsReadValue(const char *folder, const char *name, char *buffer, size_t size) {
    char path[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, folder, name)) {
        return nullptr;
    }
    ssize_t length = IdbitsReadFile(path, buffer, size);
    if (length < 0) {
        return nullptr;
    }
    const char *value = IdbitsTrimValue(buffer, static_cast<size_t>(length));
    return *value != '\0' ? value : nullptr;
}
