/*
 * Wraps single POSIX calls so that errno becomes a value before another call can change it. The
 * opens go through XAOpened::Of and the status queries through one shared helper, while the read
 * keeps its own loop because its result is a count.
 */
#include "platform/XAPlatformFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// The outcome of a call that returned result, 0 when it did what it was asked.
static XAOutcome XAPlatformOutcomeOf(int result) {
    return result == 0 ? XAOutcome::Done() : XAOutcome::Refusal(errno);
}

XAOpened XAPlatformOpen(const char *path, int flags) {
    return XAOpened::Of(open(path, flags));
}

XAOpened XAPlatformOpenAt(int folder, const char *name, int flags) {
    return XAOpened::Of(openat(folder, name, flags));
}

void XAPlatformClose(int descriptor) {
    // Not repeated on EINTR: Linux has freed the number by then, and another thread may already
    // hold it.
    close(descriptor);
}

XAOutcome XAPlatformRead(int descriptor, void *into, size_t room, size_t *count) {
    for (;;) {
        ssize_t got = read(descriptor, into, room);
        if (got >= 0) {
            *count = static_cast<size_t>(got);
            return XAOutcome::Done();
        }
        // Only an interrupted read goes round again; EAGAIN from a non-blocking descriptor is a
        // refusal, with *count untouched.
        if (errno != EINTR) {
            return XAOutcome::Refusal(errno);
        }
    }
}

XAOutcome XAPlatformStatus(const char *path, XAFinalLink link, struct stat *status) {
    return XAPlatformOutcomeOf(link == XAFinalLink::Follow ? stat(path, status)
                                                           : lstat(path, status));
}

XAOutcome XAPlatformStatusOf(int descriptor, struct stat *status) {
    return XAPlatformOutcomeOf(fstat(descriptor, status));
}

XAOutcome XAPlatformStatusAt(int folder, const char *name, struct stat *status) {
    return XAPlatformOutcomeOf(fstatat(folder, name, status, AT_SYMLINK_NOFOLLOW));
}
