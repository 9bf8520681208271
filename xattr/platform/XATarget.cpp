/*
 * Sends each attribute operation through one of three call forms, by descriptor, by folder and
 * entry name, or by path, and turns the raw result into an outcome. The forms are tested in that
 * order, so the path form is reached only with callPath_ set. The static helpers read errno for a
 * failed call, so nothing that could change it may come between the call and its helper.
 */
#include "platform/XATarget.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/XAPlatformXattr.h"

// The outcome of a change that returned result (0, or -1 with errno set).
static XAOutcome XATargetChanged(int result) {
    return result == 0 ? XAOutcome::Done() : XAOutcome::Refusal(errno);
}

// The outcome of a read that returned result (a size, or -1 with errno set), and in *length
// the size of one that gave something.
static XAOutcome XATargetRead(ssize_t result, size_t *length) {
    if (result < 0) {
        const int error = errno;
        return error == XA_ENOATTR ? XAOutcome::Absent() : XAOutcome::Refusal(error);
    }
    if (result == 0) {
        return XAOutcome::Empty();
    }
    *length = static_cast<size_t>(result);
    return XAOutcome::Done();
}

int XATarget::pathOptions(int options) const {
    // Keeps the caller's bits: XA_XATTR_CREATE on a link acted on becomes XA_XATTR_CREATE |
    // XA_XATTR_NOFOLLOW. Descriptor calls skip this, their file being settled already.
    return followsFinalLink() ? options : options | XA_XATTR_NOFOLLOW;
}

XAOutcome XATarget::listNames(char *names, size_t size, size_t *length) const {
    // A target for no file comes here too, with descriptor -1, so its failure arises from the call
    // itself and needs no check of its own.
    if (usesDescriptor()) {
        return XATargetRead(XAPlatformListXattr(descriptor_, names, size, 0), length);
    }
    if (inFolder()) {
        return XATargetRead(XAPlatformEntryListXattr(folder_, name_, names, size, pathOptions(0)),
                            length);
    }
    return XATargetRead(XAPlatformPathListXattr(callPath_, names, size, pathOptions(0)), length);
}

XAOutcome XATarget::getValue(const char *name, void *value, size_t size, size_t *length) const {
    if (usesDescriptor()) {
        return XATargetRead(XAPlatformGetXattr(descriptor_, name, value, size, 0, 0), length);
    }
    if (inFolder()) {
        return XATargetRead(
            XAPlatformEntryGetXattr(folder_, name_, name, value, size, pathOptions(0)), length);
    }
    return XATargetRead(XAPlatformPathGetXattr(callPath_, name, value, size, 0, pathOptions(0)),
                        length);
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
    // Tests descriptor_ rather than usesDescriptor(), so a target for no file matches no branch
    // and queried stays -1. Links are followed or not as in the attribute calls, so the type
    // examined is that of the file they would act on.
    if (descriptor_ >= 0) {
        queried = fstat(descriptor_, &status);
    } else if (inFolder()) {
        queried = fstatat(folder_, name_, &status, followsFinalLink() ? 0 : AT_SYMLINK_NOFOLLOW);
    } else if (callPath_ != nullptr) {
        queried = followsFinalLink() ? stat(callPath_, &status) : lstat(callPath_, &status);
    }
    // The order matters: status is filled only by a query that returned 0, and || reads it only
    // then.
    return queried != 0 || XAPlatformFileTypeMayHoldName(status.st_mode, name);
}
