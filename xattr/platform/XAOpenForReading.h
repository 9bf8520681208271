// The one way this program opens a file: read-only, never blocking on a FIFO or a device unless
// asked to wait, never taking a controlling terminal, and not handed on to child processes.
#pragma once

#include "platform/XAOpened.h"

// Whether an open may wait: never, or (for a FIFO whose contents are read) for its writer.
enum class XAOpenWaiting { Never, ForWriter };

// Whether a call on a path follows a final symbolic link or acts on the link itself.
enum class XAFinalLink { Follow, ActOn };

// Opens the file at the NUL-terminated path: its descriptor, or the refusal with the errno of
// the open. A final link that is acted on is not followed: the open then fails (ELOOP).
XAOpened XAOpenForReading(const char *path, XAOpenWaiting waiting = XAOpenWaiting::Never,
                          XAFinalLink link = XAFinalLink::Follow);
