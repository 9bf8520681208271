// The four extended-attribute calls, with the argument lists of the system this program was
// first written for (a position and an options argument), mapped to the host's own calls by one
// implementation file per platform. Each call comes in two forms: on an open descriptor, and on
// a path whose final link is followed unless the options say XA_XATTR_NOFOLLOW. No other file
// calls the host's attribute functions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Options bits of the original calls; the Linux side ignores the options of the remove call
// but for XA_XATTR_NOFOLLOW, which every path form honours.
constexpr int XA_XATTR_NOFOLLOW = 0x0001;
constexpr int XA_XATTR_CREATE = 0x0002;
constexpr int XA_XATTR_REPLACE = 0x0004;

// The errno value that every platform's "no such attribute" error is mapped to.
extern const int XA_ENOATTR;

// Each returns what the host's call returns (a size, or 0), or -1 with errno set.
ssize_t XAPlatformListXattr(int fd, char *namebuf, size_t size, int options);
ssize_t XAPlatformGetXattr(int fd, const char *name, void *value, size_t size, uint32_t position,
                           int options);
int XAPlatformSetXattr(int fd, const char *name, const void *value, size_t size, uint32_t position,
                       int options);
int XAPlatformRemoveXattr(int fd, const char *name, int options);

// The same on the file at path.
ssize_t XAPlatformPathListXattr(const char *path, char *namebuf, size_t size, int options);
ssize_t XAPlatformPathGetXattr(const char *path, const char *name, void *value, size_t size,
                               uint32_t position, int options);
int XAPlatformPathSetXattr(const char *path, const char *name, const void *value, size_t size,
                           uint32_t position, int options);
int XAPlatformPathRemoveXattr(const char *path, const char *name, int options);

// The same on the entry called entry (one name, no '/') in the folder open as folder, its final
// link followed unless the options say XA_XATTR_NOFOLLOW; nothing is opened. Where the kernel
// has no such calls each fails with ENOSYS.
ssize_t XAPlatformEntryListXattr(int folder, const char *entry, char *namebuf, size_t size,
                                 int options);
ssize_t XAPlatformEntryGetXattr(int folder, const char *entry, const char *name, void *value,
                                size_t size, int options);
int XAPlatformEntrySetXattr(int folder, const char *entry, const char *name, const void *value,
                            size_t size, int options);
int XAPlatformEntryRemoveXattr(int folder, const char *entry, const char *name, int options);

// What goes in front of a key typed by the user to make the attribute name it stands for on
// this platform: on Linux "user." for a key outside the four namespaces (user., trusted.,
// security., system.), else nothing; elsewhere nothing.
const char *XAPlatformAttributeNamePrefix(const char *typedKey);

// Whether a file of the type in mode can hold an attribute called name: on Linux, no file but a
// regular file or a directory holds user. attributes (a set there is refused with EPERM, and so
// is the removal of a name that cannot be there). Elsewhere, true.
bool XAPlatformFileTypeMayHoldName(mode_t mode, const char *name);
