#include "engine/XAPath.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/XAPlatformFiles.h"
#include "platform/XAPlatformFolders.h"
#include "runtime/CFAllocator.h"
#include "runtime/XAMemory.h"

// Stores the path string of bytes, kept exactly whatever they are, in resolved.
static void XAResolveToString(XAResolvedPath *resolved, const char *bytes) {
    resolved->path =
        CFRef<CFStringRef>::adopt(XAStringCreateWithNameBytes(kCFAllocatorDefault, bytes));
    resolved->outcome = resolved->path ? XAOutcome::Done() : XAOutcome::OutOfMemory();
}

// The current directory in a new buffer (freed by the caller), grown until the name fits; NULL
// with *why set when it cannot be had (no current directory, or no memory for its name).
static char *XACopyCurrentDirectory(XAOutcome *why) {
    for (size_t size = 256;; size *= 2) {
        XAMallocHolder buffer(XAMemoryAllocate(size));
        if (!buffer) {
            *why = XAOutcome::OutOfMemory();
            return nullptr;
        }
        const XAOutcome found = XAPlatformCurrentFolder(buffer.get(), size);
        if (found.done()) {
            return static_cast<char *>(buffer.leak());
        }
        if (found.error != ERANGE) {
            *why = XAOutcome::Failed(found.error);
            return nullptr;
        }
    }
}

// The current directory, a slash and the argument as typed, to echo. The path string is the
// joined text for a relative argument; an absolute one stays as typed, so that a file planted
// under the current directory is never acted on or read in its place.
static void XAResolveJoined(XAResolvedPath *resolved, const char *argument) {
    XAMallocHolder directory(XACopyCurrentDirectory(&resolved->outcome));
    if (!directory) {
        return;
    }
    size_t size = std::strlen(directory.get()) + std::strlen(argument) + 2;
    XAMallocHolder joined(XAMemoryAllocateCleared(size, 1));
    if (!joined) {
        resolved->outcome = XAOutcome::OutOfMemory();
        return;
    }
    std::snprintf(joined.get(), size, "%s/%s", directory.get(), argument);
    XAResolveToString(resolved, argument[0] == '/' ? argument : joined.get());
    resolved->echo = std::move(joined);
}

XAResolvedPath XAResolvePath(const char *argument, XAFinalLink link) {
    XAResolvedPath resolved;
    // The empty text would join to the working directory itself; it names no file.
    if (argument[0] == '\0') {
        resolved.outcome = XAOutcome::Refused("empty path");
        return resolved;
    }
    struct stat status;
    const XAOutcome queried = XAPlatformStatus(argument, link, &status);
    if (queried.done()) {
        XAResolveToString(&resolved, argument);
    } else if (queried.error == ENOENT) {
        XAResolveJoined(&resolved, argument);
    } else {
        resolved.outcome = XAOutcome::Failed(queried.error);
    }
    return resolved;
}

CFStringRef XACreateResolvedPath(const char *argument) {
    return XAResolvePath(argument).path.leak();
}

void XAPrintResolvedPathEcho(XAOutput &output, const XAPlan &plan, const XAResolvedPath &resolved) {
    if (resolved.echo && !XAPlanWritesMachineOutput(plan)) {
        output.print(XAOutputStream::Results, "%s\n", resolved.echo.get());
    }
}
