#include "platform/XATarget.h"

#include <fcntl.h>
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
    if (inFolder()) {
        return XAPlatformEntryListXattr(folder_, name_, names, size, pathOptions(0));
    }
    return XAPlatformPathListXattr(callPath_, names, size, pathOptions(0));
}

ssize_t XATarget::getValue(const char *name, void *value, size_t size) const {
    if (usesDescriptor()) {
        return XAPlatformGetXattr(descriptor_, name, value, size, 0, 0);
    }
    if (inFolder()) {
        return XAPlatformEntryGetXattr(folder_, name_, name, value, size, pathOptions(0));
    }
    return XAPlatformPathGetXattr(callPath_, name, value, size, 0, pathOptions(0));
}

XAOutcome XATarget::setValue(const char *name, const void *value, size_t size, int options) const {
    if (usesDescriptor()) {
        return XATargetChanged(XAPlatformSetXattr(descriptor_, name, value, size, 0, options));
    }
    if (inFolder()) {
        return XATargetChanged(
            XAPlatformEntrySetXattr(folder_, name_, name, value, size, pathOptions(options)));
    }
    return XATargetChanged(
        XAPlatformPathSetXattr(callPath_, name, value, size, 0, pathOptions(options)));
}

XAOutcome XATarget::removeValue(const char *name) const {
    if (usesDescriptor()) {
        return XATargetChanged(
            XAPlatformRemoveXattr(descriptor_, name, XA_XATTR_CREATE | XA_XATTR_REPLACE));
    }
    if (inFolder()) {
        return XATargetChanged(XAPlatformEntryRemoveXattr(folder_, name_, name, pathOptions(0)));
    }
    return XATargetChanged(XAPlatformPathRemoveXattr(
        callPath_, name, pathOptions(XA_XATTR_CREATE | XA_XATTR_REPLACE)));
}

bool XATarget::mayHold(const char *name) const {
    struct stat status;
    int queried = -1;
    if (descriptor_ >= 0) {
        queried = fstat(descriptor_, &status);
    } else if (inFolder()) {
        queried = fstatat(folder_, name_, &status, followsFinalLink() ? 0 : AT_SYMLINK_NOFOLLOW);
    } else if (callPath_ != nullptr) {
        queried = followsFinalLink() ? stat(callPath_, &status) : lstat(callPath_, &status);
    }
    return queried != 0 || XAPlatformFileTypeMayHoldName(status.st_mode, name);
}
