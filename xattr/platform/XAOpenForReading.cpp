#include "platform/XAOpenForReading.h"

#include <fcntl.h>

#include <cerrno>

XAOpened XAOpenForReading(const char *path, XAOpenWaiting waiting, XAFinalLink link) {
    // Read-only even for writes: the attribute calls work through the descriptor.
    int blocking = waiting == XAOpenWaiting::ForWriter ? 0 : O_NONBLOCK;
    int following = link == XAFinalLink::Follow ? 0 : O_NOFOLLOW;
    int descriptor;
    // An open that waits (for a FIFO's writer) ends early when a caught signal interrupts it,
    // as a debugger's or a profiler's may be; it is made again.
    do {
        descriptor = open(path, O_RDONLY | blocking | following | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    return XAOpened::Of(descriptor);
}
