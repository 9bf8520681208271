// The plain calls on files and descriptors that the floors above make, each with its outcome:
// Done, or the system's refusal (XAOutcome::Refusal) with the errno saved the moment the call
// failed, ENOMEM included, so that nothing above this floor reads errno. A caller that takes the
// system's want of memory for its own makes that XAOutcome::Failed(outcome.error).
#pragma once

#include <sys/stat.h>

#include <cstddef>

#include "platform/XAOpenForReading.h"
#include "platform/XAOpened.h"
#include "platform/XAOutcome.h"

// open(2) of the NUL-terminated path with flags (O_CLOEXEC is the caller's to give).
XAOpened XAPlatformOpen(const char *path, int flags);
// openat(2) of name below the folder open as folder (or AT_FDCWD) with flags.
XAOpened XAPlatformOpenAt(int folder, const char *name, int flags);
// Closes descriptor, which is not used again whatever close says.
void XAPlatformClose(int descriptor);
// Reads at most room bytes into into: *count of them, 0 at the end. A read that a caught signal
// interrupts is made again.
XAOutcome XAPlatformRead(int descriptor, void *into, size_t room, size_t *count);

// The status of the file at path, its final link followed (stat) or acted on (lstat).
XAOutcome XAPlatformStatus(const char *path, XAFinalLink link, struct stat *status);
// The status of the file open as descriptor (fstat).
XAOutcome XAPlatformStatusOf(int descriptor, struct stat *status);
// The status of the entry called name of the folder open as folder, a link itself when it is
// one (fstatat without following).
XAOutcome XAPlatformStatusAt(int folder, const char *name, struct stat *status);
