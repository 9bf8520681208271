// Small helpers for reading a machine's /proc and /sys through its seam.
#pragma once

#include <climits>
#include <cstddef>

#include "IdbitsMachine.h"

// Writes first "/" second into buffer, with no doubled slash between them. Returns false when
// the result does not fit.
bool IdbitsJoinPath(char *buffer, size_t size, const char *first, const char *second);

// Turns the first line of text into a one-line value in place: cut at the first newline,
// carriage return or NUL within length, then trimmed of whitespace at both ends. text must
// hold at least length + 1 bytes. Returns the start of the value, inside text.
char *IdbitsTrimValue(char *text, size_t length);

// The text after the last "/" of path, or path itself when it has none.
const char *IdbitsBaseName(const char *path);

// True when folder/name exists (for a link: what it points at).
bool IdbitsPathExists(const IdbitsMachine &machine, const char *folder, const char *name);

// The name after name in a folder list: for (i = 0, name = list.names; i < list.count; ++i,
// name = IdbitsNextName(name)).
const char *IdbitsNextName(const char *name);

// True when the folder list holds name.
bool IdbitsListHas(const IdbitsFolderList &list, const char *name);

// True when folder/name is a folder with at least one entry.
bool IdbitsFolderHasEntries(const IdbitsMachine &machine, const char *folder, const char *name);

// A file that exists but could not be read: its path on the machine and why.
struct IdbitsReadFailure {
    char path[PATH_MAX]; // empty while none has failed
    int error;
};

// Reads folder/name as a one-line value into buffer (see IdbitsTrimValue): the value, or null
// when the file is missing, holds only blanks or cannot be read. A file that is there but
// cannot be read is kept in failure, when that is not null.
const char *IdbitsReadValue(const IdbitsMachine &machine, const char *folder, const char *name,
                            char *buffer, size_t size, IdbitsReadFailure *failure);

// After a read of path that failed with errno: keeps it in failure (when that is not null and
// holds none yet) unless errno says that there is no such file.
void IdbitsNoteReadFailure(const char *path, IdbitsReadFailure *failure);
