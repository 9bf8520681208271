#include "engine/XAPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/CFAllocator.h"
#include "runtime/XAMallocHolder.h"

static CFStringRef XACreatePathString(const char *bytes) {
    return CFStringCreateWithCString(kCFAllocatorDefault, bytes, kCFStringEncodingUTF8);
}

// The current directory, a slash and the argument as typed, echoed on standard output. The path
// string is the joined text for a relative argument; an absolute one stays as typed, so that a
// file planted under the current directory is never acted on or read in its place.
static CFStringRef XACreateJoinedPath(const char *argument) {
    XAMallocHolder directory(getcwd(nullptr, 0));
    if (!directory) {
        return nullptr;
    }
    size_t size = std::strlen(directory.get()) + std::strlen(argument) + 2;
    XAMallocHolder joined(std::calloc(size, 1));
    if (!joined) {
        return nullptr;
    }
    std::snprintf(joined.get(), size, "%s/%s", directory.get(), argument);
    std::puts(joined.get());
    return XACreatePathString(argument[0] == '/' ? argument : joined.get());
}

CFStringRef XACreateResolvedPath(const char *argument) {
    // The empty text would join to the working directory itself; it names no file.
    if (argument[0] == '\0') {
        return nullptr;
    }
    struct stat status;
    if (stat(argument, &status) == 0) {
        return XACreatePathString(argument);
    }
    if (errno == ENOENT) {
        return XACreateJoinedPath(argument);
    }
    return nullptr;
}
