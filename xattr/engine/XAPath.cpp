#include "engine/XAPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/XAOutput.h"
#include "runtime/CFAllocator.h"
#include "runtime/XAMallocHolder.h"

// The path string of bytes; NULL, with why, when they are not UTF-8 or memory fails.
static CFStringRef XACreatePathString(const char *bytes, XAOutcome *why, XAOutcome notUTF8) {
    if (!XAStringIsWellFormedUTF8(bytes)) {
        XAOutcomeStore(why, notUTF8);
        return nullptr;
    }
    CFStringRef path = CFStringCreateWithCString(kCFAllocatorDefault, bytes, kCFStringEncodingUTF8);
    if (path == nullptr) {
        XAOutcomeStore(why, XAOutcome::OutOfMemory());
    }
    return path;
}

// The current directory, a slash and the argument as typed, echoed on standard output. The path
// string is the joined text for a relative argument; an absolute one stays as typed, so that a
// file planted under the current directory is never acted on or read in its place.
static CFStringRef XACreateJoinedPath(const char *argument, XAOutcome *why) {
    XAMallocHolder directory(getcwd(nullptr, 0));
    if (!directory) {
        XAOutcomeStore(why, XAOutcome::Failed(errno));
        return nullptr;
    }
    size_t size = std::strlen(directory.get()) + std::strlen(argument) + 2;
    XAMallocHolder joined(std::calloc(size, 1));
    if (!joined) {
        XAOutcomeStore(why, XAOutcome::OutOfMemory());
        return nullptr;
    }
    std::snprintf(joined.get(), size, "%s/%s", directory.get(), argument);
    XAOutputPrint(XAOutputStream::Results, "%s\n", joined.get());
    // A joined path that is not UTF-8 is first of all a name that does not exist.
    return XACreatePathString(argument[0] == '/' ? argument : joined.get(), why,
                              XAOutcome::Failed(ENOENT));
}

CFStringRef XACreateResolvedPath(const char *argument, XAOutcome *why) {
    // The empty text would join to the working directory itself; it names no file.
    if (argument[0] == '\0') {
        XAOutcomeStore(why, XAOutcome::Refused("empty path"));
        return nullptr;
    }
    struct stat status;
    if (stat(argument, &status) == 0) {
        return XACreatePathString(argument, why, XAOutcome::Refused("path is not valid UTF-8"));
    }
    if (errno == ENOENT) {
        return XACreateJoinedPath(argument, why);
    }
    XAOutcomeStore(why, XAOutcome::Failed(errno));
    return nullptr;
}
