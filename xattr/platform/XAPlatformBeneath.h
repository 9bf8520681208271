// Opening a path that must stay below a folder: the kernel resolves it with every `..`, absolute
// link and link that leads out refused (EXDEV), and never follows a link of /proc. Linux has
// this as openat2 since 5.6; older kernels and other systems do not, and say ENOSYS.
#pragma once

#include "platform/XAOpened.h"

// Opens path (NUL-terminated, relative) below the folder open as folder, with the open flags
// flags (O_PATH, O_DIRECTORY, O_NOFOLLOW, ...): its descriptor, or the refusal with the errno of
// the open. A rename that races a `..` of the path is retried a few times before EAGAIN is given.
// With O_PATH, a link of /proc on the way gives EXDEV, as leading out; a loop of links ELOOP.
XAOpened XAPlatformOpenBeneath(int folder, const char *path, int flags);

// While pretend is true, XAPlatformOpenBeneath fails with ENOSYS, as on a kernel without it: how
// tests reach the older kernels' form of a restore on this one.
void XAPlatformPretendNoOpenBeneath(bool pretend);
