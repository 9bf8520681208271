#include "platform/XATarget.h"

#include <sys/stat.h>

#include "platform/XAPlatformXattr.h"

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

int XATarget::setValue(const char *name, const void *value, size_t size, int options) const {
    if (usesDescriptor()) {
        return XAPlatformSetXattr(descriptor_, name, value, size, 0, options);
    }
    return XAPlatformPathSetXattr(path_, name, value, size, 0, pathOptions(options));
}

int XATarget::removeValue(const char *name) const {
    if (usesDescriptor()) {
        return XAPlatformRemoveXattr(descriptor_, name, XA_XATTR_CREATE | XA_XATTR_REPLACE);
    }
    return XAPlatformPathRemoveXattr(path_, name, pathOptions(XA_XATTR_CREATE | XA_XATTR_REPLACE));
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
