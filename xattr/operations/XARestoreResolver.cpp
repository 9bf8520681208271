/*
 * Turns a dump path into an open folder and a final name, piece by piece. reach splits off the
 * final name, reachFolder finds the deepest kept folder that begins the rest, and resolveFrom
 * opens what remains through step, pushing each folder on levels_. held_ is the text that levels_
 * stands for, so the two are cut and grown together. start must come first, because it opens root_
 * and picks the scope that step, finalEntry and followFinalLink go by.
 */
#include "operations/XARestoreResolver.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/XAPlatformBeneath.h"
#include "platform/XAPlatformFiles.h"

const char kXARestoreOutside[] = "outside";

namespace {

// The folders kept open at most; past them the deepest one is replaced as the path goes deeper.
constexpr size_t kXAHeldFolders = 64;
constexpr int kXAFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

bool XAIsName(const char *text, size_t length, const char *name) {
    return length == std::strlen(name) && std::memcmp(text, name, length) == 0;
}

// The length of the first name of text.
size_t XANameLength(const char *text, size_t length) {
    const void *slash = std::memchr(text, '/', length);
    return slash == nullptr ? length : static_cast<size_t>(static_cast<const char *>(slash) - text);
}

} // namespace

XARestoreResolver::~XARestoreResolver() {
    dropLevels(0);
    if (root_ >= 0) {
        XAPlatformClose(root_);
    }
    if (final_ >= 0) {
        XAPlatformClose(final_);
    }
}

XAOutcome XARestoreResolver::start(const char *root) {
    const XAOpened opened = XAPlatformOpen(root == nullptr ? "/" : root, kXAFolderFlags);
    if (!opened.done()) {
        return XAOutcome::Failed(opened.outcome.error);
    }
    root_ = opened.descriptor;
    if (root == nullptr) {
        return XAOutcome::Done();
    }
    // The root is opened again below itself only to learn whether the kernel has the call: ENOSYS
    // selects the walk by name, and another error fails the start.
    const XAOpened probe = XAPlatformOpenBeneath(root_, ".", kXAFolderFlags);
    if (probe.done()) {
        XAPlatformClose(probe.descriptor);
        scope_ = Scope::Beneath;
    } else if (probe.outcome.error == ENOSYS) {
        scope_ = Scope::BeneathByName;
    } else {
        return XAOutcome::Failed(probe.outcome.error);
    }
    return XAOutcome::Done();
}

int XARestoreResolver::base(char first) const {
    // An absolute path starts from root_ in every scope, since root_ is "/" when trusting; only a
    // trusted relative path uses the current folder.
    return scope_ != Scope::Trusting || first == '/' ? root_ : AT_FDCWD;
}

void XARestoreResolver::dropLevels(size_t kept) {
    for (size_t index = kept; index < levels_.count(); ++index) {
        XAPlatformClose(levels_[index].descriptor);
    }
    levels_.truncate(kept);
    held_.truncate(kept == 0 ? 0 : levels_[kept - 1].end);
}

const char *XARestoreResolver::terminated(XAGrowableArray<char> &buffer, const char *text,
                                          size_t length) {
    buffer.clear();
    if (!buffer.append(text, length) || !buffer.append('\0')) {
        return nullptr;
    }
    return buffer.data();
}

XAOutcome XARestoreResolver::step(int from, const char *rest, size_t length, size_t *taken,
                                  int *opened) {
    size_t take = XANameLength(rest, length);
    // The kernel resolves as many names as fit in one path below the root in one call.
    while (scope_ == Scope::Beneath && take < length) {
        // For "a/b/c", take goes from 1 to 3 to 5, so one open covers all three names and makes
        // one level. PATH_MAX counts the NUL, so a length equal to it is already too long.
        size_t next = take + 1 + XANameLength(rest + take + 1, length - take - 1);
        if (next >= PATH_MAX) {
            break;
        }
        take = next;
    }
    *taken = take;
    // This scope does not work out where a `..` leads, so it is refused even where it would stay
    // below the root.
    if (scope_ == Scope::BeneathByName && XAIsName(rest, take, "..")) {
        return XAOutcome::Refused(kXARestoreOutside);
    }
    const char *names = terminated(scratch_, rest, take);
    if (names == nullptr) {
        return XAOutcome::OutOfMemory();
    }
    XAOpened folder;
    switch (scope_) {
    case Scope::Trusting:
        folder = XAPlatformOpenAt(from, names, kXAFolderFlags);
        break;
    case Scope::Beneath:
        folder = XAPlatformOpenBeneath(from, names, kXAFolderFlags);
        break;
    case Scope::BeneathByName:
        folder = XAPlatformOpenAt(from, names, kXAFolderFlags | O_NOFOLLOW);
        break;
    }
    *opened = folder.descriptor;
    if (folder.done()) {
        return XAOutcome::Done();
    }
    const int error = folder.outcome.error;
    struct stat status;
    // EXDEV is the kernel's answer to leaving the folder. In the walk by name, a link fails the
    // open like any entry that is no folder, since O_NOFOLLOW keeps it from being followed; the
    // entry is therefore looked at to tell a link from a plain failure.
    if (error == EXDEV ||
        (scope_ == Scope::BeneathByName && XAPlatformStatusAt(from, names, &status).done() &&
         S_ISLNK(status.st_mode))) {
        return XAOutcome::Refused(kXARestoreOutside);
    }
    return XAOutcome::Failed(error);
}

XAOutcome XARestoreResolver::resolveFrom(const char *key, size_t length, size_t at, int *folder) {
    int from = levels_.count() == 0 ? base(key[0]) : levels_.last().descriptor;
    while (at < length) {
        // One byte is enough for "." as well, because the slash after it is skipped on the next
        // turn.
        if (key[at] == '/' || (XAIsName(key + at, XANameLength(key + at, length - at), "."))) {
            at += 1;
            continue;
        }
        size_t taken = 0;
        int opened = -1;
        XAOutcome outcome = step(from, key + at, length - at, &taken, &opened);
        if (!outcome.done()) {
            return outcome;
        }
        // The deepest folder gives up its place only after the new one was opened from it. With 64
        // held, the 65th replaces the 64th, and the 63 before it still serve as prefixes.
        if (levels_.count() == kXAHeldFolders) {
            dropLevels(kXAHeldFolders - 1);
        }
        // Slashes and dots skipped since the last level are appended too, so held_ stays byte for
        // byte the start of key that reachFolder compares.
        if (!held_.append(key + held_.count(), at + taken - held_.count()) ||
            !levels_.append(Level{at + taken, opened})) {
            XAPlatformClose(opened);
            dropLevels(0);
            return XAOutcome::OutOfMemory();
        }
        from = opened;
        at += taken;
    }
    *folder = from;
    return XAOutcome::Done();
}

XAOutcome XARestoreResolver::reachFolder(const char *key, size_t length, size_t begin,
                                         int *folder) {
    // The deepest folder kept whose path begins this one, up to a slash.
    size_t kept = levels_.count();
    while (kept > 0) {
        size_t end = levels_[kept - 1].end;
        // The slash check keeps a held "a/b" from matching "a/bc", while "a/b/c" goes on from it.
        if (end <= length && (end == length || key[end] == '/') &&
            std::memcmp(held_.data(), key, end) == 0) {
            break;
        }
        --kept;
    }
    dropLevels(kept);
    // When trusting, the leading slashes are part of the text kept, so a held "/a" is not taken
    // for the relative "a".
    if (kept == 0 && !held_.append(key, begin)) {
        return XAOutcome::OutOfMemory();
    }
    XAOutcome outcome = resolveFrom(key, length, kept == 0 ? begin : levels_.last().end, folder);
    // A `..` or a link may leave a kept folder and stay below the root: only a path that leaves
    // the root itself is refused.
    if (outcome.kind == XAOutcomeKind::Refused && kept > 0) {
        // The kept folder was the limit of the failed open: with "a/b" kept, "a/b/../c" leaves
        // that folder but not the root, so the path is resolved once more from the root.
        dropLevels(0);
        if (!held_.append(key, begin)) {
            return XAOutcome::OutOfMemory();
        }
        outcome = resolveFrom(key, length, begin, folder);
    }
    return outcome;
}

XAOutcome XARestoreResolver::finalEntry(const char *path, size_t begin, size_t end,
                                        XARestoreEntry *entry) {
    entry->follow = scope_ == Scope::Trusting && link_ == XAFinalLink::Follow;
    // A name of "." stands for a folder already opened, so there is no final link left to check.
    entry->unchecked = scope_ != Scope::Trusting && link_ == XAFinalLink::Follow &&
                       std::strcmp(entry->name, ".") != 0;
    // The path below the root, for a final link that followFinalLink must follow.
    if (entry->unchecked && terminated(whole_, path + begin, end - begin) == nullptr) {
        return XAOutcome::OutOfMemory();
    }
    return XAOutcome::Done();
}

XAOutcome XARestoreResolver::followFinalLink(XARestoreEntry *entry) {
    // Cleared before anything can fail, so the block does not ask for the same look twice.
    entry->unchecked = false;
    struct stat status;
    const XAOutcome queried = XAPlatformStatusAt(entry->folder, entry->name, &status);
    if (!queried.done()) {
        return XAOutcome::Failed(queried.error);
    }
    if (!S_ISLNK(status.st_mode)) {
        return XAOutcome::Done();
    }
    if (scope_ == Scope::BeneathByName) {
        return XAOutcome::Refused(kXARestoreOutside);
    }
    // The link is followed from the root, so that it may lead anywhere below it; a path too
    // long for one call is followed below its own folder.
    const size_t length = whole_.count() - 1;
    const XAOpened followed =
        length < PATH_MAX ? XAPlatformOpenBeneath(root_, whole_.data(), O_PATH | O_CLOEXEC)
                          : XAPlatformOpenBeneath(entry->folder, entry->name, O_PATH | O_CLOEXEC);
    // The resolver keeps this descriptor until the next reach or its own end; the entry only
    // borrows it.
    final_ = followed.descriptor;
    if (!followed.done()) {
        const int error = followed.outcome.error;
        return error == EXDEV ? XAOutcome::Refused(kXARestoreOutside) : XAOutcome::Failed(error);
    }
    entry->folder = final_;
    // The empty name marks the descriptor as the file itself, which is what XARestoreBlock::aim
    // tests for.
    entry->name = "";
    return XAOutcome::Done();
}

XAOutcome XARestoreResolver::reach(const char *path, size_t length, XARestoreEntry *entry) {
    if (final_ >= 0) {
        XAPlatformClose(final_);
        final_ = -1;
    }
    if (length == 0) {
        return XAOutcome::Failed(ENOENT);
    }
    // Below a root, where the path begins; trusting, "/" is where an absolute one starts from.
    size_t begin = 0;
    while (begin < length && path[begin] == '/') {
        ++begin;
    }
    size_t end = length;
    while (end > begin && path[end - 1] == '/') {
        --end;
    }
    const size_t keyStart = scope_ == Scope::Trusting ? 0 : begin;
    size_t slash = end;
    while (slash > begin && path[slash - 1] != '/') {
        --slash;
    }
    // For "/a/b/c" below a root, begin is 1, slash 5 and folderEnd 4, so the key is "a/b" and the
    // name "c"; when trusting, the key is "/a/b".
    size_t folderEnd = slash > begin ? slash - 1 : begin;
    const char *name = path + slash;
    size_t nameLength = end - slash;
    // ".", ".." and the start itself are folders of their own.
    if (nameLength == 0 || XAIsName(name, nameLength, ".") || XAIsName(name, nameLength, "..")) {
        // The whole path becomes the folder, so a final `..` goes through the same checks in step
        // as one in the middle.
        folderEnd = end;
        name = ".";
        nameLength = 1;
    }
    XAOutcome outcome =
        reachFolder(path + keyStart, folderEnd - keyStart, begin - keyStart, &entry->folder);
    if (!outcome.done()) {
        return outcome;
    }
    entry->name = terminated(name_, name, nameLength);
    if (entry->name == nullptr) {
        return XAOutcome::OutOfMemory();
    }
    return finalEntry(path, begin, end, entry);
}
