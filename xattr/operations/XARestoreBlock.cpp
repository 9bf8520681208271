/*
 * Carries a block from its dump line to the sets on its file. reset only forgets the previous
 * file, reach resolves the path, and aim turns the entry found into a target; a set may then go
 * through follow, which aims again. A set needs a reach after each reset, since a block just reset
 * counts as done but has no target.
 */
#include "operations/XARestoreBlock.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/XAPlatformXattr.h"

void XARestoreBlock::reset(long line) {
    line_ = line;
    reached_ = false;
    outcome_ = XAOutcome::Done();
    entry_.reset();
    target_ = XATarget::None();
}

void XARestoreBlock::aim() {
    entry_.reset();
    if (*found_.name == '\0') {
        // An O_PATH descriptor takes no attribute calls itself, so the file is named through /proc
        // and that link is followed.
        std::snprintf(opened_, sizeof opened_, "/proc/self/fd/%d", found_.folder);
        target_ = XATarget::AtPathShownAs(opened_, XAFinalLink::Follow, path_);
        return;
    }
    const XAFinalLink link = found_.follow ? XAFinalLink::Follow : XAFinalLink::ActOn;
    entry_.emplace(found_.folder, found_.name, path_, link);
    if (!entry_->outcome().done()) {
        outcome_ = XAOutcome::Failed(entry_->outcome().error);
    }
    target_ = entry_->target();
}

const XAOutcome &XARestoreBlock::reach(XARestoreResolver &resolver, const char *path,
                                       size_t length) {
    reached_ = true;
    resolver_ = &resolver;
    path_ = path;
    outcome_ = resolver.reach(path, length, &found_);
    if (outcome_.done()) {
        aim();
    }
    return outcome_;
}

XAOutcome XARestoreBlock::follow() {
    XAOutcome followed = resolver_->followFinalLink(&found_);
    if (!followed.done()) {
        // Kept as the block's outcome, so that later sets return the same failure without another
        // call.
        outcome_ = followed;
        return followed;
    }
    aim();
    return outcome_;
}

XAOutcome XARestoreBlock::set(const char *name, const void *value, size_t size) {
    if (!outcome_.done()) {
        return outcome_;
    }
    // A name that a link could hold must not go to a link in place of the file it leads to.
    if (found_.unchecked && XAPlatformFileTypeMayHoldName(S_IFLNK, name)) {
        XAOutcome followed = follow();
        if (!followed.done()) {
            return followed;
        }
    }
    const XAOutcome set = target_.setValue(name, value, size, 0);
    // EPERM may mean that the name is a link; follow clears unchecked, so this second try happens
    // at most once a block.
    if (set.done() || set.error != EPERM || !found_.unchecked) {
        return set;
    }
    // Refused on the name itself: if that is a link, the set goes to what it leads to.
    XAOutcome followed = follow();
    if (!followed.done()) {
        return followed;
    }
    return target_.setValue(name, value, size, 0);
}
