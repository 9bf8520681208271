// Reading the mount table of the process, /proc/self/mountinfo, below a root folder.
#pragma once

#include <climits>
#include <cstdint>

#include "IdbitsMachine.h"

// One line of the table: "id parent major:minor root mountpoint options [optional...] -
// fstype source superoptions", octal escapes (\040) undone.
struct IdbitsMount {
    uint64_t id;
    unsigned major;
    unsigned minor;
    char mountPoint[PATH_MAX];
    char fsType[64];
    char source[PATH_MAX];
};

// What is known of the mount to look for: its id when the kernel gives one (statx), else its
// device number, with which the last mount at "/" is taken.
struct IdbitsMountQuery {
    bool byId;
    uint64_t id;
    unsigned major;
    unsigned minor;
};

enum class IdbitsMountResult { Found, NotListed, Unreadable };

// Looks for the mount in the machine's /proc/self/mountinfo. Unreadable leaves errno set.
IdbitsMountResult IdbitsFindMount(const IdbitsMachine &machine, const IdbitsMountQuery &query,
                                  IdbitsMount *mount);

// Reads one line of the table into mount (line is changed). False for a damaged line.
bool IdbitsParseMountLine(char *line, IdbitsMount *mount);
