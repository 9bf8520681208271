// A target for the file at a path, reached the way that disturbs it least. A regular file or a
// directory (as stat shows it, or lstat when the final link is acted on) is opened read-only,
// once, and its attributes go through that descriptor. Anything else (a device, a FIFO, a
// socket, a link acted on) is never opened, since an open has effects of its own there (a
// FIFO's blocked writer released, a tape rewound, a watchdog armed): its attributes, which live
// in its inode, go through the path calls. A file swapped between the status query and the open
// is opened as it is then found.
#pragma once

#include "platform/XAOutcome.h"
#include "platform/XATarget.h"

class XAReachedTarget {
  public:
    // The file at path (lent; it outlives this object), its final link followed or acted on.
    XAReachedTarget(const char *path, XAFinalLink link);
    // Closes the descriptor, if one was opened.
    ~XAReachedTarget();
    XAReachedTarget(const XAReachedTarget &) = delete;
    XAReachedTarget &operator=(const XAReachedTarget &) = delete;

    // Done when the file was reached; else the refusal of the status query or the open that
    // failed, with its errno.
    const XAOutcome &outcome() const { return outcome_; }
    // Whether the read-only open was refused for want of permission (the outcome's error is then
    // EACCES): the file is there and may still be written by a user who may not read it (a
    // write-only file of one's own, a folder without read permission), which target() then does
    // through its path calls.
    bool readRefused() const { return readRefused_; }
    // What operations act on; when the file was not reached, a target on which every call fails,
    // or the file by its path when readRefused().
    const XATarget &target() const { return target_; }

  private:
    XATarget target_ = XATarget::None();
    XAOutcome outcome_;
    bool readRefused_ = false;
};
