// The tree walk: one level a folder, its names read whole and sorted before any is visited, so
// that a level needs nothing from the directory stream but the descriptor it acts relative to.
#include "engine/XATreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/XAPlatformFiles.h"
#include "platform/XAPlatformFolders.h"

// Folders below the top are opened from their parent without following a link, so that a link
// swapped in for one is refused rather than entered.
constexpr int XAFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// One read of a directory takes this many bytes of records: a folder of a few hundred names.
constexpr size_t XAReadBufferSize = size_t{32} * 1024;

static XATreeWalkType XATreeWalkTypeOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return XATreeWalkType::Regular;
    }
    if (S_ISDIR(mode)) {
        return XATreeWalkType::Directory;
    }
    return S_ISLNK(mode) ? XATreeWalkType::Link : XATreeWalkType::Special;
}

// The entry's type from the directory's d_type, or from the entry itself when the file system
// does not say.
static XAOutcome XATreeWalkTypeOf(int folder, const char *name, unsigned char kind,
                                  XATreeWalkType *type) {
    switch (kind) {
    case DT_REG:
        *type = XATreeWalkType::Regular;
        return XAOutcome::Done();
    case DT_DIR:
        *type = XATreeWalkType::Directory;
        return XAOutcome::Done();
    case DT_LNK:
        *type = XATreeWalkType::Link;
        return XAOutcome::Done();
    case DT_UNKNOWN:
        break;
    default:
        *type = XATreeWalkType::Special;
        return XAOutcome::Done();
    }
    struct stat status;
    const XAOutcome queried = XAPlatformStatusAt(folder, name, &status);
    if (!queried.done()) {
        return XAOutcome::Failed(queried.error);
    }
    *type = XATreeWalkTypeOfMode(status.st_mode);
    return XAOutcome::Done();
}

// Opens the folder that entry names into its descriptor, for the walk to enter: Done, also when
// a link or a file has taken its place since its folder was read (entry's type then says what it
// is, and it is not entered), or the refusal of the open.
static XAOutcome XATreeWalkOpenFolder(XATreeWalkEntry *entry) {
    const XAOpened folder = XAPlatformOpenAt(entry->folder, entry->name, XAFolderOpenFlags);
    entry->descriptor = folder.descriptor;
    const int error = folder.outcome.error;
    if ((error == ELOOP || error == ENOTDIR) &&
        XATreeWalkTypeOf(entry->folder, entry->name, DT_UNKNOWN, &entry->type).done() &&
        entry->type != XATreeWalkType::Directory) {
        return XAOutcome::Done();
    }
    return folder.outcome;
}

static bool XAIsDotOrDotDot(const char *name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

XATreeWalk::~XATreeWalk() {
    for (size_t index = 0; index < levels_.count(); ++index) {
        if (levels_[index].owned) {
            XAPlatformClose(levels_[index].descriptor);
        }
    }
}

XAOutcome XATreeWalk::walk(const char *top, bool followTopLink,
                           const XATreeWalkCallBacks &callBacks) {
    callBacks_ = &callBacks;
    const XAOpened opened =
        XAPlatformOpen(top, followTopLink ? XAFolderOpenFlags & ~O_NOFOLLOW : XAFolderOpenFlags);
    if (!opened.done()) {
        XAOutcome why = XAOutcome::Failed(opened.outcome.error);
        report(top, why);
        callBacks_ = nullptr;
        return why;
    }
    return walkFrom(enterTop(opened.descriptor, true, top));
}

XAOutcome XATreeWalk::walk(int top, const char *topPath, const XATreeWalkCallBacks &callBacks) {
    callBacks_ = &callBacks;
    return walkFrom(enterTop(top, false, topPath));
}

XAOutcome XATreeWalk::walkFrom(XAOutcome entered) {
    while (levels_.count() > 0 && !hasEnded()) {
        step();
    }
    while (levels_.count() > 0) {
        leave();
    }
    callBacks_ = nullptr;
    return entered;
}

XAOutcome XATreeWalk::enterTop(int descriptor, bool owned, const char *top) {
    size_t topLength = std::strlen(top);
    if (!path_.reserve(topLength + 1)) {
        if (owned) {
            XAPlatformClose(descriptor);
        }
        report(top, XAOutcome::OutOfMemory());
        return XAOutcome::OutOfMemory();
    }
    std::memcpy(path_.data(), top, topLength + 1);
    bool slashed = topLength > 0 && top[topLength - 1] == '/';
    return enter(descriptor, owned, topLength, slashed ? topLength : topLength + 1);
}

// Makes the folder open at descriptor, whose path path_ holds, the deepest level, with its names
// read and sorted; or reports why not and closes the descriptor if it is the walk's own. A
// descriptor of something else than a folder (only the caller's top can be one) is quietly
// passed over.
XAOutcome XATreeWalk::enter(int descriptor, bool owned, size_t pathLength, size_t joinLength) {
    struct stat status = {};
    XAOutcome outcome = XAPlatformStatusOf(descriptor, &status);
    if (!outcome.done()) {
        outcome = XAOutcome::Failed(outcome.error);
    } else if (!S_ISDIR(status.st_mode)) {
        return XAOutcome::Failed(ENOTDIR);
    } else if (isOnTheWay(status.st_dev, status.st_ino)) {
        outcome = XAOutcome::Refused("directory loop");
    }
    Level level = {descriptor, owned,          status.st_dev,  status.st_ino,  pathLength,
                   joinLength, names_.count(), order_.count(), order_.count(), 0};
    size_t longest = 0;
    if (outcome.done()) {
        outcome = readNames(descriptor, &longest);
    }
    // Room for the path of the longest entry now, so that visiting the entries never allocates.
    if (outcome.done() && !path_.reserve(joinLength + longest + 1)) {
        outcome = XAOutcome::OutOfMemory();
    }
    level.end = order_.count();
    if (outcome.done() && !levels_.append(level)) {
        outcome = XAOutcome::OutOfMemory();
    }
    if (!outcome.done()) {
        names_.truncate(level.bytesStart);
        order_.truncate(level.begin);
        if (owned) {
            XAPlatformClose(descriptor);
        }
        report(path_.data(), outcome);
        return outcome;
    }
    const char *names = names_.data();
    std::sort(order_.data() + level.next, order_.data() + level.end,
              [names](size_t one, size_t other) {
                  return std::strcmp(names + one + 1, names + other + 1) < 0;
              });
    return outcome;
}

// Appends the folder's entries (all but . and ..) to names_ and their offsets to order_, and sets
// *longest to the length of the longest name.
XAOutcome XATreeWalk::readNames(int descriptor, size_t *longest) {
    if (!readBuffer_.reserve(XAReadBufferSize)) {
        return XAOutcome::OutOfMemory();
    }
    for (;;) {
        size_t length = 0;
        const XAOutcome filled =
            XAPlatformReadFolder(descriptor, readBuffer_.data(), readBuffer_.capacity(), &length);
        if (!filled.done()) {
            return XAOutcome::Failed(filled.error);
        }
        if (length == 0) {
            return XAOutcome::Done();
        }
        for (size_t offset = 0; offset < length;) {
            const auto *record = reinterpret_cast<const dirent64 *>(readBuffer_.data() + offset);
            offset += record->d_reclen;
            if (XAIsDotOrDotDot(record->d_name)) {
                continue;
            }
            size_t nameLength = std::strlen(record->d_name);
            char *slot = order_.append(names_.count()) ? names_.extend(nameLength + 2) : nullptr;
            if (slot == nullptr) {
                return XAOutcome::OutOfMemory();
            }
            slot[0] = static_cast<char>(record->d_type);
            std::memcpy(slot + 1, record->d_name, nameLength + 1);
            *longest = std::max(*longest, nameLength);
        }
    }
}

bool XATreeWalk::isOnTheWay(dev_t device, ino_t inode) const {
    for (size_t index = 0; index < levels_.count(); ++index) {
        if (levels_[index].device == device && levels_[index].inode == inode) {
            return true;
        }
    }
    return false;
}

// Visits the next entry of the deepest level, and goes down into it when it is a folder; or
// leaves the level when it has none left.
void XATreeWalk::step() {
    Level &level = levels_.last();
    if (level.next == level.end) {
        leave();
        return;
    }
    size_t record = order_[level.next++];
    if (level.joinLength > level.pathLength) {
        path_[level.pathLength] = '/';
    }
    const char *name = names_.data() + record + 1;
    size_t nameLength = std::strlen(name);
    std::memcpy(path_.data() + level.joinLength, name, nameLength + 1);
    XATreeWalkEntry entry = {level.descriptor,
                             name,
                             path_.data(),
                             level.joinLength + nameLength,
                             levels_.count(),
                             {},
                             -1};
    XAOutcome typed = XATreeWalkTypeOf(entry.folder, name, names_[record], &entry.type);
    if (!typed.done()) {
        report(entry.path, typed);
        return;
    }
    if (entry.type == XATreeWalkType::Directory) {
        entry.opened = XATreeWalkOpenFolder(&entry);
    }
    callBacks_->entry(callBacks_->context, entry);
    if (entry.descriptor >= 0) {
        enter(entry.descriptor, true, entry.pathLength, entry.pathLength + 1);
    } else if (!entry.opened.done()) {
        report(entry.path, XAOutcome::Failed(entry.opened.error));
    }
}

bool XATreeWalk::hasEnded() const {
    return callBacks_->ended != nullptr && callBacks_->ended(callBacks_->context);
}

void XATreeWalk::leave() {
    const Level &level = levels_.last();
    if (level.owned) {
        XAPlatformClose(level.descriptor);
    }
    names_.truncate(level.bytesStart);
    order_.truncate(level.begin);
    levels_.truncate(levels_.count() - 1);
}

void XATreeWalk::report(const char *path, XAOutcome why) const {
    callBacks_->problem(callBacks_->context, path, why);
}
