#include "platform/XATarget.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/XAPlatformXattr.h"

// The outcome of a change that returned result (0, or -1 with errno set).
static XAOutcome XATargetChanged(int result) {
    return result == 0 ? XAOutcome::Done() : XAOutcome::Refusal(errno);
}

int XATarget::pathOptions(int options) const {
    return followsFinalLink() ? options : options | XA_XATTR_NOFOLLOW;
}

ssize_t XATarget::listNames(char *names, size_t size) const {
    if (usesDescriptor()) {
        return XAPlatformListXattr(descriptor_, names, size, 0);
    }
    return XAPlatformPathListXattr(path_, names, size, pathOptions(0));
}

ssize_t XATarget::getValue(const char *name, void *value, size_t size) const {
    if (usesDescriptor()) {
        return XAPlatformGetXattr(descriptor_, name, value, size, 0, 0);
    }
    return XAPlatformPathGetXattr(path_, name, value, size, 0, pathOptions(0));
}

XAOutcome XATarget::setValue(const char *name, const void *value, size_t size, int options) const {
    if (usesDescriptor()) {
        return XATargetChanged(XAPlatformSetXattr(descriptor_, name, value, size, 0, options));
    }
    return XATargetChanged(
        XAPlatformPathSetXattr(path_, name, value, size, 0, pathOptions(options)));
}

XAOutcome XATarget::removeValue(const char *name) const {
    if (usesDescriptor()) {
        return XATargetChanged(
            XAPlatformRemoveXattr(descriptor_, name, XA_XATTR_CREATE | XA_XATTR_REPLACE));
    }
    return XATargetChanged(
        XAPlatformPathRemoveXattr(path_, name, pathOptions(XA_XATTR_CREATE | XA_XATTR_REPLACE)));
}

bool XATarget::mayHold(const char *name) const {
    struct stat status;
    int queried = -1;
    if (descriptor_ >= 0) {
        queried = fstat(descriptor_, &status);
    } else if (path_ != nullptr) {
        queried = followsFinalLink() ? stat(path_, &status) : lstat(path_, &status);
    }
    return queried != 0 || XAPlatformFileTypeMayHoldName(status.st_mode, name);
}
