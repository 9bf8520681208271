// The one way this program opens a file: read-only, never blocking on a FIFO or a device unless
// asked to wait, never taking a controlling terminal, and not handed on to child processes.
#pragma once

// Whether an open may wait: never, or (for a FIFO whose contents are read) for its writer.
enum class XAOpenWaiting { Never, ForWriter };

// Opens the file at the NUL-terminated path: a descriptor, or -1 with errno set, as open does.
int XAOpenForReading(const char *path, XAOpenWaiting waiting = XAOpenWaiting::Never);
