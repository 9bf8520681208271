/*
 * Joins paths, trims text values and asks the machine object about files and folders.
 * IdbitsReadValue ties these together: it joins the path, reads into the caller's buffer, trims in
 * place and hands a failed read to IdbitsNoteReadFailure.
 */
#include "IdbitsFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ReportParse.h"

bool IdbitsJoinPath(char *buffer, size_t size, const char *first, const char *second) {
    size_t firstLength = strlen(first);
    while (firstLength > 0 && first[firstLength - 1] == '/') {
        --firstLength;
    }
    while (*second == '/') {
        ++second;
    }
    int written = snprintf(buffer, size, "%.*s/%s", static_cast<int>(firstLength), first, second);
    // snprintf returns the untruncated length, so a result equal to size has already lost a
    // character: "/sys" and "dev" need 8 characters and a buffer of 9.
    return written >= 0 && static_cast<size_t>(written) < size;
}

// Cuts at the first NUL or line end, then drops blanks: " AB12 \n" of length 7 gets its NUL at
// index 5 and returns text + 1. Without a line end the NUL may land on text[length], which must be
// writable.
char *IdbitsTrimValue(char *text, size_t length) {
    size_t end = 0;
    while (end < length && text[end] != '\0' && text[end] != '\n' && text[end] != '\r') {
        ++end;
    }
    while (end > 0 && ReportIsSpace(text[end - 1])) {
        --end;
    }
    text[end] = '\0';
    char *start = text;
    while (ReportIsSpace(*start)) {
        ++start;
    }
    return start;
}

const char *IdbitsBaseName(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool IdbitsPathExists(const IdbitsMachine &machine, const char *folder, const char *name) {
    char path[PATH_MAX];
    return IdbitsJoinPath(path, sizeof path, folder, name) &&
           machine.examine(path).kind != IdbitsNodeKind::Missing;
}

const char *IdbitsNextName(const char *name) {
    return name + strlen(name) + 1;
}

bool IdbitsListHas(const IdbitsFolderList &list, const char *name) {
    const char *entry = list.names;
    for (int i = 0; i < list.count; ++i, entry = IdbitsNextName(entry)) {
        if (strcmp(entry, name) == 0) {
            return true;
        }
    }
    return false;
}

bool IdbitsFolderHasEntries(const IdbitsMachine &machine, const char *folder, const char *name) {
    char path[PATH_MAX];
    // Null names keep the free below valid when the join fails and listFolder never runs.
    IdbitsFolderList list{nullptr, 0};
    bool any = IdbitsJoinPath(path, sizeof path, folder, name) && machine.listFolder(path, &list) &&
               list.count > 0;
    free(list.names);
    return any;
}

// Relies on errno as the failed read left it, so nothing that changes errno may come between. An
// empty failure->path means nothing is noted yet, so callers must start with it empty.
void IdbitsNoteReadFailure(const char *path, IdbitsReadFailure *failure) {
    if (failure == nullptr || failure->path[0] != '\0' || errno == ENOENT || errno == ENOTDIR) {
        return;
    }
    failure->error = errno != 0 ? errno : EIO;
    snprintf(failure->path, sizeof failure->path, "%s", path);
}

const char *IdbitsReadValue(const IdbitsMachine &machine, const char *folder, const char *name,
                            char *buffer, size_t size, IdbitsReadFailure *failure) {
    char path[PATH_MAX];
    if (!IdbitsJoinPath(path, sizeof path, folder, name)) {
        return nullptr;
    }
    ssize_t length = machine.readFile(path, buffer, size);
    if (length < 0) {
        IdbitsNoteReadFailure(path, failure);
        return nullptr;
    }
    const char *value = IdbitsTrimValue(buffer, static_cast<size_t>(length));
    return *value != '\0' ? value : nullptr;
}
