// Small file helpers for reading /proc and /sys below a root folder.
#pragma once

#include <cstddef>
#include <dirent.h>
#include <sys/types.h>

// Writes first "/" second into buffer, with no doubled slash between them. Returns false when
// the result does not fit.
bool IdbitsJoinPath(char *buffer, size_t size, const char *first, const char *second);

// Reads at most size - 1 bytes of the file at path into buffer and ends them with a NUL.
// Returns the number of bytes read, or -1 when the file cannot be opened or read.
ssize_t IdbitsReadFile(const char *path, char *buffer, size_t size);

// Turns the first line of text into a one-line value in place: cut at the first newline,
// carriage return or NUL within length, then trimmed of whitespace at both ends. text must
// hold at least length + 1 bytes. Returns the start of the value, inside text.
char *IdbitsTrimValue(char *text, size_t length);

// The text after the last "/" of path, or path itself when it has none.
const char *IdbitsBaseName(const char *path);

// True when folder/name exists (for a link: what it points at).
bool IdbitsPathExists(const char *folder, const char *name);

// The entries of a folder but "." names, sorted by name in byte order whatever the locale.
// Returns the count, 0 when the folder is missing or unreadable (*entries is then null).
// Release the list with IdbitsFreeFolderList.
int IdbitsListFolder(const char *path, dirent ***entries);

void IdbitsFreeFolderList(dirent **entries, int count);

// True when folder/name is a folder with at least one entry.
bool IdbitsFolderHasEntries(const char *folder, const char *name);

// Reads folder/name as a one-line value into buffer (see IdbitsTrimValue); the value, or null
// when the file is missing, unreadable or holds only blanks.
const char *IdbitsReadValue(const char *folder, const char *name, char *buffer, size_t size);
