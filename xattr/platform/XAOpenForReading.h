// The one way this program opens a file: read-only, never blocking on a FIFO or a device unless
// asked to wait, never taking a controlling terminal, and not handed on to child processes.
#pragma once

// Whether an open may wait: never, or (for a FIFO whose contents are read) for its writer.
enum class XAOpenWaiting { Never, ForWriter };

// Whether a call on a path follows a final symbolic link or acts on the link itself.
enum class XAFinalLink { Follow, ActOn };

// Opens the file at the NUL-terminated path: a descriptor, or -1 with errno set, as open does.
// A final link that is acted on is not followed: the open then fails (ELOOP).
int XAOpenForReading(const char *path, XAOpenWaiting waiting = XAOpenWaiting::Never,
                     XAFinalLink link = XAFinalLink::Follow);
