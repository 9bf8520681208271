// The machine that idbits runs on, as Linux shows it: the facts of "/" from statx and files
// read below a root folder, "/" itself on a live system. Tests point the root folder at a fake
// /proc and /sys and give the facts of "/", which a stat of a fake folder cannot.
#pragma once

#include <climits>

#include "IdbitsMachine.h"

class IdbitsLinuxMachine final : public IdbitsMachine {
  public:
    // rootFolder stands for "/" and must outlive the machine; facts, when not null, are the
    // facts of "/" (else statx of rootFolder gives them).
    explicit IdbitsLinuxMachine(const char *rootFolder, const IdbitsRootFacts *facts = nullptr);

    IdbitsRootFacts rootFacts() const override;
    ssize_t readFile(const char *path, char *buffer, size_t size) const override;
    FILE *openFile(const char *path) const override;
    bool listFolder(const char *path, IdbitsFolderList *list) const override;
    bool resolvePath(const char *path, char *resolved, size_t size) const override;
    IdbitsNodeFacts examine(const char *path) const override;

  private:
    // The path below the root folder that stands for the machine's path; false, with errno
    // set, when it does not fit.
    bool locate(const char *path, char *located) const;
    // Opens the file at path for reading without waiting; -1 with errno set.
    int openForReading(const char *path) const;

    const char *rootFolder_;
    const IdbitsRootFacts *facts_;
    char resolvedRoot_[PATH_MAX]; // the root folder with its links followed: "/" on a live system
};
