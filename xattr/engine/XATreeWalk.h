// The walk of a directory tree below a top folder: every entry, depth first, each folder's
// entries in byte order of their names, acted on by the caller relative to its folder. Links
// below the top are never followed, and a link swapped in for a folder during the walk is never
// entered, because each folder is opened from its parent's descriptor without following. No
// path is ever handed to a call: the paths of the entries are only for the caller to show, and
// have no length limit.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/XAOutcome.h"
#include "runtime/XAGrowableArray.h"

// What an entry is as its folder holds it; a link is a link, whatever it points at.
enum class XATreeWalkType { Regular, Directory, Link, Special };

// One entry below the top, lent to the entry call-back for the length of the call.
struct XATreeWalkEntry {
    int folder;        // a descriptor of the folder that holds the entry, for the *at calls
    const char *name;  // the entry's name in that folder
    const char *path;  // the top as given, one '/' (none after a trailing one), the names below
    size_t pathLength; // the bytes of path before its NUL
    size_t depth;      // 1 for an entry of the top folder, 2 below one of those, ...
    XATreeWalkType type;
    // For a Directory, the walk's own read-only descriptor of it, which it goes on to read
    // after the call (the caller must not close it), or -1 when it could not be opened (the
    // walk then reports why after the call). -1 for every other entry.
    int descriptor;
    // For a Directory whose descriptor is -1, how its open failed; else Done.
    XAOutcome opened = XAOutcome::Done();
};

// Where a walk reports. entry gets each entry below the top before anything below it. problem
// gets the path of what could not be walked and why: Failed with the errno of the open, status
// query or read of a folder (EMFILE when no descriptor could be had), Refused with "directory
// loop" for a folder that is one of those it lies in, or OutOfMemory. The walk goes on beside it.
// ended (may be NULL) is asked before each entry; when it says true, the walk ends there.
struct XATreeWalkCallBacks {
    void *context;
    void (*entry)(void *context, const XATreeWalkEntry &entry);
    void (*problem)(void *context, const char *path, XAOutcome why);
    bool (*ended)(void *context) = nullptr;
};

class XATreeWalk {
  public:
    XATreeWalk() = default;
    ~XATreeWalk();
    XATreeWalk(const XATreeWalk &) = delete;
    XATreeWalk &operator=(const XATreeWalk &) = delete;

    // Walks every entry below the folder at top; the top itself is the caller's. The call-backs
    // must not start another walk with this walker. followTopLink
    // says whether a link at top is followed to its folder (nothing below is ever followed).
    // Done when the top could be entered, else why not (handed to problem as well). One
    // descriptor is held for each level of the way down; memory follows the depth and the
    // widest folder on the way, never the size of the tree, and is kept for the next walk.
    XAOutcome walk(const char *top, bool followTopLink, const XATreeWalkCallBacks &callBacks);
    // The same below the folder open as top (lent: read from its current offset, not closed),
    // whose path topPath is. A descriptor of anything but a folder is passed over silently
    // (Failed with ENOTDIR).
    XAOutcome walk(int top, const char *topPath, const XATreeWalkCallBacks &callBacks);

  private:
    // A folder on the way down from the top, with its sorted names.
    struct Level {
        int descriptor;
        bool owned; // closed when the level is left; the caller's top is not
        dev_t device;
        ino_t inode;
        size_t pathLength; // its path in path_
        size_t joinLength; // its path and the '/' that comes before an entry's name
        size_t bytesStart; // where its names begin in names_
        size_t begin;      // its first name in order_
        size_t next;       // the next of its names in order_ to visit
        size_t end;        // one past its last name in order_
    };

    XAOutcome enterTop(int descriptor, bool owned, const char *top);
    XAOutcome enter(int descriptor, bool owned, size_t pathLength, size_t joinLength);
    XAOutcome walkFrom(XAOutcome entered);
    XAOutcome readNames(int descriptor, size_t *longest);
    bool isOnTheWay(dev_t device, ino_t inode) const;
    void step();
    void leave();
    bool hasEnded() const;
    void report(const char *path, XAOutcome why) const;

    const XATreeWalkCallBacks *callBacks_ = nullptr;
    XAGrowableArray<Level> levels_;
    // Each folder's entries on the way down, one after the other: the entry's type as the
    // directory gives it (d_type), its name and a NUL.
    XAGrowableArray<char> names_;
    // The offsets in names_ of the entries of each folder on the way, each folder's sorted.
    XAGrowableArray<size_t> order_;
    // The path of the entry being visited.
    XAGrowableArray<char> path_;
    // What one read of a directory gives.
    XAGrowableArray<char> readBuffer_;
};
