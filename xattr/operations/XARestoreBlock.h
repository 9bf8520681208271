// One block of a restore's dump: the file its "# file:" line names, reached when its first
// attribute asks for it and kept for the others, and the sets on it. Below the root a final link
// is looked at only when a set needs to know: a user. attribute, which no link holds, is tried on
// the name itself first, and only its refusal there leads to the look.
#pragma once

#include <cstddef>
#include <optional>

#include "operations/XARestoreResolver.h"
#include "platform/XAOutcome.h"
#include "platform/XAReachedEntry.h"

class XARestoreBlock {
  public:
    XARestoreBlock() = default;
    XARestoreBlock(const XARestoreBlock &) = delete;
    XARestoreBlock &operator=(const XARestoreBlock &) = delete;

    // Begins the block of the "# file:" line at line.
    void reset(long line);
    long line() const { return line_; }
    bool reached() const { return reached_; }
    // What reaching the file gave, as for XARestoreResolver::reach.
    const XAOutcome &outcome() const { return outcome_; }

    // Reaches the file at path (length bytes; lent, as resolver is, for the whole block).
    const XAOutcome &reach(XARestoreResolver &resolver, const char *path, size_t length);
    // Sets the attribute called name on the block's file: Done; Failed with the errno of the
    // call; Refused(kXARestoreOutside) when a final link turned out to lead out, after which
    // the whole block is; or the failure of reach itself.
    XAOutcome set(const char *name, const void *value, size_t size);

  private:
    // Follows an unchecked final link, aiming the target at what it leads to.
    XAOutcome follow();
    void aim();

    long line_ = 0;
    bool reached_ = false;
    XAOutcome outcome_;
    XARestoreResolver *resolver_ = nullptr;
    const char *path_ = nullptr;
    XARestoreEntry found_;
    std::optional<XAReachedEntry> entry_;
    // A file that a final link led to, open as an O_PATH descriptor: its /proc path, which leads
    // to exactly that inode.
    char opened_[32] = {};
    XATarget target_ = XATarget::None();
};
