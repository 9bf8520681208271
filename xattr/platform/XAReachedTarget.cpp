/*
 * Reaches a file in two steps, a status query and then, for a regular file or a directory, an
 * open; outcome_ keeps its initial value unless one of them fails.
 */
#include "platform/XAReachedTarget.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/XAPlatformFiles.h"

XAReachedTarget::XAReachedTarget(const char *path, XAFinalLink link) {
    struct stat status;
    const XAOutcome found = XAPlatformStatus(path, link, &status);
    if (!found.done()) {
        outcome_ = found;
        return;
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        target_ = XATarget::AtPath(path, link);
        return;
    }
    XAOpened opened = XAOpenForReading(path, XAOpenWaiting::Never, link);
    if (!opened.done()) {
        outcome_ = opened.outcome;
        if (outcome_.error == EACCES) {
            readRefused_ = true;
            target_ = XATarget::AtPath(path, link);
        }
        return;
    }
    target_ = XATarget::OnDescriptor(opened.descriptor, path);
}

XAReachedTarget::~XAReachedTarget() {
    // 0 is a valid descriptor, and targets without one hold -1, hence >= 0.
    if (target_.descriptor() >= 0) {
        XAPlatformClose(target_.descriptor());
    }
}
