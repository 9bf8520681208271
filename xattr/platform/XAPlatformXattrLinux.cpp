// Linux side of the extended-attribute seam: the calls take neither a position nor options.
#include "platform/XAPlatformXattr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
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

// The calls on (folder, name) came with Linux 6.13; the C library has no wrappers for them and
// its headers neither numbers nor their argument block, so both are declared here. The numbers
// are the x86_64 ones; elsewhere the calls fail with ENOSYS and the caller goes another way.
#if defined(__x86_64__)
constexpr long XA_SYS_SETXATTRAT = 463;
constexpr long XA_SYS_GETXATTRAT = 464;
constexpr long XA_SYS_LISTXATTRAT = 465;
constexpr long XA_SYS_REMOVEXATTRAT = 466;
#define XA_HAS_XATTRAT_NUMBERS 1
#endif

// The argument block of the get and set calls: the value's address, its size, the set flags.
struct XAXattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

static unsigned XAAtFlags(int options) {
    return XAFollows(options) ? 0U : static_cast<unsigned>(AT_SYMLINK_NOFOLLOW);
}

#if defined(XA_HAS_XATTRAT_NUMBERS)
ssize_t XAPlatformEntryListXattr(int folder, const char *entry, char *namebuf, size_t size,
                                 int options) {
    return syscall(XA_SYS_LISTXATTRAT, folder, entry, XAAtFlags(options), namebuf, size);
}

ssize_t XAPlatformEntryGetXattr(int folder, const char *entry, const char *name, void *value,
                                size_t size, int options) {
    // The block carries a 32-bit size; a larger room is offered as the most it can say, which
    // is more than any attribute the kernel keeps.
    XAXattrArgs args = {reinterpret_cast<uintptr_t>(value),
                        static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size), 0};
    return syscall(XA_SYS_GETXATTRAT, folder, entry, XAAtFlags(options), name, &args, sizeof args);
}

int XAPlatformEntrySetXattr(int folder, const char *entry, const char *name, const void *value,
                            size_t size, int options) {
    if (size > UINT32_MAX) {
        errno = E2BIG;
        return -1;
    }
    XAXattrArgs args = {reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size),
                        static_cast<uint32_t>(XALinuxSetFlags(options))};
    return static_cast<int>(
        syscall(XA_SYS_SETXATTRAT, folder, entry, XAAtFlags(options), name, &args, sizeof args));
}

int XAPlatformEntryRemoveXattr(int folder, const char *entry, const char *name, int options) {
    return static_cast<int>(syscall(XA_SYS_REMOVEXATTRAT, folder, entry, XAAtFlags(options), name));
}
#else
ssize_t XAPlatformEntryListXattr(int, const char *, char *, size_t, int) {
    errno = ENOSYS;
    return -1;
}

ssize_t XAPlatformEntryGetXattr(int, const char *, const char *, void *, size_t, int) {
    errno = ENOSYS;
    return -1;
}

int XAPlatformEntrySetXattr(int, const char *, const char *, const void *, size_t, int) {
    errno = ENOSYS;
    return -1;
}

int XAPlatformEntryRemoveXattr(int, const char *, const char *, int) {
    errno = ENOSYS;
    return -1;
}
#endif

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
