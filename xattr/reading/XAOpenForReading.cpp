#include "reading/XAOpenForReading.h"

#include <fcntl.h>

#include <cerrno>

#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"

int XAOpenForReading(const char *path, XAOpenWaiting waiting) {
    // Read-only even for writes: the attribute calls work through the descriptor.
    int blocking = waiting == XAOpenWaiting::ForWriter ? 0 : O_NONBLOCK;
    int descriptor;
    // An open that waits (for a FIFO's writer) ends early when a caught signal interrupts it,
    // as a debugger's or a profiler's may be; it is made again.
    do {
        descriptor = open(path, O_RDONLY | blocking | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

int XAOpenPathForReading(CFStringRef path, XAOutcome *why) {
    XAMallocHolder bytes(XACopyUTF8String(path));
    if (!bytes) {
        // Every path string has a UTF-8 form; the conversion fails only for memory.
        XAOutcomeStore(why, XAOutcome::OutOfMemory());
        return -1;
    }
    int descriptor = XAOpenForReading(bytes.get());
    if (descriptor < 0) {
        XAOutcomeStore(why, XAOutcome::Failed(errno));
    }
    return descriptor;
}
