#include "platform/XAReachedTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

XAReachedTarget::XAReachedTarget(const char *path, XAFinalLink link) {
    struct stat status;
    int queried = link == XAFinalLink::Follow ? stat(path, &status) : lstat(path, &status);
    if (queried != 0) {
        error_ = errno;
        return;
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        target_ = XATarget::AtPath(path, link);
        return;
    }
    int descriptor = XAOpenForReading(path, XAOpenWaiting::Never, link);
    if (descriptor < 0) {
        error_ = errno;
        if (error_ == EACCES) {
            readRefused_ = true;
            target_ = XATarget::AtPath(path, link);
        }
        return;
    }
    target_ = XATarget::OnDescriptor(descriptor, path);
}

XAReachedTarget::~XAReachedTarget() {
    if (target_.descriptor() >= 0) {
        close(target_.descriptor());
    }
}
