// The platform seam of idbits: everything live mode learns of the machine it runs on, the
// facts of "/" and what its files, folders and links hold. Paths are the machine's own
// ("/sys/block/sda"). IdbitsLinuxMachine answers with the system's calls below a root folder;
// a test or the fuzz target stands up a machine of its own. Report mode needs none of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

// What the process knows of its own "/".
struct IdbitsRootFacts {
    int statError;  // 0, or the reason "/" could not be examined
    unsigned major; // the device number that stat gives for "/"
    unsigned minor;
    bool hasMountId; // false where the kernel gives no mount id (before Linux 5.8)
    uint64_t mountId;
};

enum class IdbitsNodeKind { Missing, File, Folder, BlockDevice, Other };

// What is at a path, links followed.
struct IdbitsNodeFacts {
    IdbitsNodeKind kind;
    int error;      // for Missing: why (ENOENT when there is nothing)
    unsigned major; // for a block device: its number
    unsigned minor;
};

// The entries of a folder: count NUL-ended names one after another in one malloc'ed block
// (null when there are none) that its owner frees.
struct IdbitsFolderList {
    char *names;
    int count;
};

class IdbitsMachine {
  public:
    IdbitsMachine() = default;
    IdbitsMachine(const IdbitsMachine &) = delete;
    IdbitsMachine &operator=(const IdbitsMachine &) = delete;
    virtual ~IdbitsMachine() = default;

    virtual IdbitsRootFacts rootFacts() const = 0;

    // Reads at most size - 1 bytes (size > 0) of the file at path into buffer and ends them
    // with a NUL, never waiting: a FIFO or a device where a file is expected reads as empty or
    // fails. Returns the count, or -1 with errno set (ENOENT or ENOTDIR when there is no file).
    virtual ssize_t readFile(const char *path, char *buffer, size_t size) const = 0;

    // A stream over the file at path, opened as readFile opens it; null with errno set. The
    // caller closes it with fclose.
    virtual FILE *openFile(const char *path) const = 0;

    // The entries of the folder at path but those whose names begin with ".", in byte order of
    // their names. Returns false, with errno set and *list empty, when it cannot be read.
    virtual bool listFolder(const char *path, IdbitsFolderList *list) const = 0;

    // Writes path with every link followed and no "." or ".." left into resolved, as realpath
    // does. Returns false, with errno set, when some part is missing or it does not fit.
    virtual bool resolvePath(const char *path, char *resolved, size_t size) const = 0;

    virtual IdbitsNodeFacts examine(const char *path) const = 0;
};
