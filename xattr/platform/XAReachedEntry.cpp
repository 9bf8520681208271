#include "platform/XAReachedEntry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/XAEntryWay.h"
#include "platform/XAPlatformFiles.h"

XAReachedEntry::XAReachedEntry(int folder, const char *name, const char *path, XAFinalLink link,
                               XAEntryOpening opening) {
    switch (XAEntryWayOfThisRun()) {
    case XAEntryWay::EntryCalls:
        target_ = XATarget::InFolder(folder, name, path, link);
        return;
    case XAEntryWay::ProcDescriptors:
        reachThroughProc(folder, name, path, link, opening);
        return;
    case XAEntryWay::Neither:
        outcome_ = XAOutcome::Refusal(ENOSYS);
        return;
    }
}

void XAReachedEntry::reachThroughProc(int folder, const char *name, const char *path,
                                      XAFinalLink link, XAEntryOpening opening) {
    const int following = link == XAFinalLink::Follow ? 0 : O_NOFOLLOW;
    const XAOpened reached = XAPlatformOpenAt(folder, name, O_PATH | following | O_CLOEXEC);
    if (!reached.done()) {
        outcome_ = reached.outcome;
        return;
    }
    pathDescriptor_ = reached.descriptor;
    std::snprintf(procPath_, sizeof procPath_, "/proc/self/fd/%d", pathDescriptor_);
    // The path calls that follow: /proc's link jumps to the opened inode, a link itself
    // included, and goes no further.
    target_ = XATarget::AtPathShownAs(procPath_, XAFinalLink::Follow, path);
    struct stat status;
    if (opening == XAEntryOpening::CallsAlone ||
        !XAPlatformStatusOf(pathDescriptor_, &status).done() ||
        (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))) {
        return;
    }
    // The inode is known to be a regular file or a directory, so the open sets nothing off. One
    // that cannot be opened (no read permission) is still reached through the path calls.
    descriptor_ =
        XAPlatformOpen(procPath_, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC).descriptor;
    if (descriptor_ >= 0) {
        target_ = XATarget::OnDescriptor(descriptor_, path);
    }
}

XAReachedEntry::~XAReachedEntry() {
    if (descriptor_ >= 0) {
        XAPlatformClose(descriptor_);
    }
    if (pathDescriptor_ >= 0) {
        XAPlatformClose(pathDescriptor_);
    }
}
