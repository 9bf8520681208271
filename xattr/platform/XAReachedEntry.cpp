#include "platform/XAReachedEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/XAEntryWay.h"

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
        error_ = ENOSYS;
        return;
    }
}

void XAReachedEntry::reachThroughProc(int folder, const char *name, const char *path,
                                      XAFinalLink link, XAEntryOpening opening) {
    const int following = link == XAFinalLink::Follow ? 0 : O_NOFOLLOW;
    pathDescriptor_ = openat(folder, name, O_PATH | following | O_CLOEXEC);
    if (pathDescriptor_ < 0) {
        error_ = errno;
        return;
    }
    std::snprintf(procPath_, sizeof procPath_, "/proc/self/fd/%d", pathDescriptor_);
    // The path calls that follow: /proc's link jumps to the opened inode, a link itself
    // included, and goes no further.
    target_ = XATarget::AtPathShownAs(procPath_, XAFinalLink::Follow, path);
    struct stat status;
    if (opening == XAEntryOpening::CallsAlone || fstat(pathDescriptor_, &status) != 0 ||
        (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))) {
        return;
    }
    // The inode is known to be a regular file or a directory, so the open sets nothing off. One
    // that cannot be opened (no read permission) is still reached through the path calls.
    descriptor_ = open(procPath_, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ >= 0) {
        target_ = XATarget::OnDescriptor(descriptor_, path);
    }
}

XAReachedEntry::~XAReachedEntry() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
    if (pathDescriptor_ >= 0) {
        close(pathDescriptor_);
    }
}
