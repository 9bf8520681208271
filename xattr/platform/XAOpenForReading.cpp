#include "platform/XAOpenForReading.h"

#include <fcntl.h>

int XAOpenForReading(const char *path, XAOpenWaiting waiting, XAFinalLink link) {
    // Read-only even for writes: the attribute calls work through the descriptor.
    int blocking = waiting == XAOpenWaiting::ForWriter ? 0 : O_NONBLOCK;
    int following = link == XAFinalLink::Follow ? 0 : O_NOFOLLOW;
    return open(path, O_RDONLY | blocking | following | O_NOCTTY | O_CLOEXEC);
}
