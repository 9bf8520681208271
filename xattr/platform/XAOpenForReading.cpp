#include "platform/XAOpenForReading.h"

#include <fcntl.h>

int XAOpenForReading(const char *path, XAOpenWaiting waiting) {
    // Read-only even for writes: the attribute calls work through the descriptor.
    int blocking = waiting == XAOpenWaiting::ForWriter ? 0 : O_NONBLOCK;
    return open(path, O_RDONLY | blocking | O_NOCTTY | O_CLOEXEC);
}
