/*
 * Wraps getdents64, getcwd and the descriptor limit calls. The place in a folder is kept by its
 * open descriptor, so successive reads go on from there.
 */
#include "platform/XAPlatformFolders.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

XAOutcome XAPlatformReadFolder(int descriptor, void *buffer, size_t capacity, size_t *length) {
    ssize_t got = getdents64(descriptor, buffer, capacity);
    // A buffer too small for the next record gives EINVAL, not a length of 0.
    if (got < 0) {
        return XAOutcome::Refusal(errno);
    }
    *length = static_cast<size_t>(got);
    return XAOutcome::Done();
}

XAOutcome XAPlatformCurrentFolder(char *buffer, size_t size) {
    return getcwd(buffer, size) != nullptr ? XAOutcome::Done() : XAOutcome::Refusal(errno);
}

void XAPlatformRaiseDescriptorLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // Going up to the hard limit needs no privilege; rlim_max is handed back as it was read.
        limit.rlim_cur = limit.rlim_max;
        (void)setrlimit(RLIMIT_NOFILE, &limit);
    }
}
