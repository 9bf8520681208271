// Linux side of the extended-attribute seam: the calls take neither a position nor options.
#include "platform/XAPlatformXattr.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

const int XA_ENOATTR = ENODATA;

ssize_t XAPlatformListXattr(int fd, char *namebuf, size_t size, int /*options*/) {
    return flistxattr(fd, namebuf, size);
}

ssize_t XAPlatformGetXattr(int fd, const char *name, void *value, size_t size,
                           uint32_t /*position*/, int /*options*/) {
    return fgetxattr(fd, name, value, size);
}

// The flags of the Linux set calls for the original options.
static int XALinuxSetFlags(int options) {
    int flags = 0;
    if ((options & XA_XATTR_CREATE) != 0) {
        flags |= XATTR_CREATE;
    }
    if ((options & XA_XATTR_REPLACE) != 0) {
        flags |= XATTR_REPLACE;
    }
    return flags;
}

int XAPlatformSetXattr(int fd, const char *name, const void *value, size_t size,
                       uint32_t /*position*/, int options) {
    return fsetxattr(fd, name, value, size, XALinuxSetFlags(options));
}

int XAPlatformRemoveXattr(int fd, const char *name, int /*options*/) {
    return fremovexattr(fd, name);
}

// Linux names the forms that act on a final link itself with an l.
static bool XAFollows(int options) {
    return (options & XA_XATTR_NOFOLLOW) == 0;
}

ssize_t XAPlatformPathListXattr(const char *path, char *namebuf, size_t size, int options) {
    return XAFollows(options) ? listxattr(path, namebuf, size) : llistxattr(path, namebuf, size);
}

ssize_t XAPlatformPathGetXattr(const char *path, const char *name, void *value, size_t size,
                               uint32_t /*position*/, int options) {
    return XAFollows(options) ? getxattr(path, name, value, size)
                              : lgetxattr(path, name, value, size);
}

int XAPlatformPathSetXattr(const char *path, const char *name, const void *value, size_t size,
                           uint32_t /*position*/, int options) {
    int flags = XALinuxSetFlags(options);
    return XAFollows(options) ? setxattr(path, name, value, size, flags)
                              : lsetxattr(path, name, value, size, flags);
}

int XAPlatformPathRemoveXattr(const char *path, const char *name, int options) {
    return XAFollows(options) ? removexattr(path, name) : lremovexattr(path, name);
}

static bool XAHasLinuxNamespace(const char *key) {
    static const char *const prefixes[] = {"user.", "trusted.", "security.", "system."};
    for (const char *prefix : prefixes) {
        if (std::strncmp(key, prefix, std::strlen(prefix)) == 0) {
            return true;
        }
    }
    return false;
}

const char *XAPlatformAttributeNamePrefix(const char *typedKey) {
    return XAHasLinuxNamespace(typedKey) ? "" : "user.";
}

bool XAPlatformFileTypeMayHoldName(mode_t mode, const char *name) {
    return S_ISREG(mode) || S_ISDIR(mode) || std::strncmp(name, "user.", 5) != 0;
}
