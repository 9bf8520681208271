// A target for one entry of an open folder, reached by its one name in the way of this run
// (platform/XAEntryWay.h) and never through a path that a rename or a link can redirect:
//
// - with the entry calls, nothing is opened: every call names (folder, name), its final link
//   followed or acted on;
// - through /proc, the entry is opened with O_PATH (which opens nothing that an open could set
//   off: a FIFO's writer stays blocked, a device untouched), its final link followed or not,
//   and the path calls on /proc/self/fd/<n> reach exactly that inode, a link itself included.
//   When asked, a regular file or a directory (as fstat shows it) is opened read-only through
//   that same path and its calls go through the descriptor;
// - with neither, the entry is not reached (ENOSYS).
//
// Whatever another process swaps in between, the calls act on what the folder holds under that
// name at the time, or on the inode that was opened, and on nothing else.
#pragma once

#include "platform/XATarget.h"

// Whether a regular file or a directory is reached through a descriptor of its own (one open,
// then calls that look nothing up) where the way allows, or through the way's calls alone.
enum class XAEntryOpening { CallsAlone, DescriptorWhereUseful };

class XAReachedEntry {
  public:
    // The entry called name in the folder open as folder; path names it in messages. All three
    // are lent and outlive this object.
    XAReachedEntry(int folder, const char *name, const char *path, XAFinalLink link,
                   XAEntryOpening opening = XAEntryOpening::CallsAlone);
    // Closes what was opened.
    ~XAReachedEntry();
    XAReachedEntry(const XAReachedEntry &) = delete;
    XAReachedEntry &operator=(const XAReachedEntry &) = delete;

    // Done when the entry was reached; else the refusal of the open or status query that failed
    // with its errno, or ENOSYS when this run has no way to reach entries.
    const XAOutcome &outcome() const { return outcome_; }
    // What operations act on; when the entry was not reached, a target on which every call fails.
    const XATarget &target() const { return target_; }

  private:
    void reachThroughProc(int folder, const char *name, const char *path, XAFinalLink link,
                          XAEntryOpening opening);

    XATarget target_ = XATarget::None();
    XAOutcome outcome_;
    int pathDescriptor_ = -1; // the O_PATH descriptor through /proc
    int descriptor_ = -1;     // the read-only descriptor opened through it
    char procPath_[32] = {};
};
