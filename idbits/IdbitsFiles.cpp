#include "IdbitsFiles.h"

#include <cstdio>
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
