#include "engine/XATreeRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "engine/XADiagnostics.h"
#include "engine/XAOperation.h"

// A walked regular file is opened from its folder without following a link (one swapped in
// since the folder was read is not followed) and without waiting for anything.
constexpr int XAWalkedFileOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

XATreeRun::XATreeRun(CFArrayRef operations, XAOutput &output, XAFinalLink link,
                     XATreeRunFiles files)
    : operations_(operations), output_(output), link_(link), files_(files) {}

void XATreeRun::performBelow(const char *top) {
    struct stat status;
    const bool follow = link_ == XAFinalLink::Follow;
    if ((follow ? stat(top, &status) : lstat(top, &status)) != 0 || !S_ISDIR(status.st_mode)) {
        return;
    }
    const XATreeWalkCallBacks callBacks = {this, visit, problem, ended};
    (void)walk_.walk(top, follow, callBacks);
}

void XATreeRun::visit(void *context, const XATreeWalkEntry &entry) {
    static_cast<XATreeRun *>(context)->performOn(entry);
}

bool XATreeRun::ended(void *context) {
    return static_cast<XATreeRun *>(context)->output_.ended();
}

void XATreeRun::problem(void *context, const char *path, XAOutcome why) {
    XAReportFailure(static_cast<XATreeRun *>(context)->output_, path, nullptr, why.reason());
}

void XATreeRun::performAll(const XATarget &target) {
    const XATarget reading = target.readingInto(&buffers_);
    CFIndex count = CFArrayGetCount(operations_);
    for (CFIndex index = 0; index < count && !output_.ended(); ++index) {
        XAOperationPerform(CFArrayGetValueAtIndex(operations_, index), reading, output_);
    }
}

// Path calls never follow a final link here: whatever the entry has become since its folder
// was read, only the entry itself is acted on.
void XATreeRun::performOn(const XATreeWalkEntry &entry) {
    switch (entry.type) {
    case XATreeWalkType::Regular:
        performOnRegularFile(entry);
        return;
    case XATreeWalkType::Directory:
        // A folder that could not be opened is reported by the walk, in one line.
        if (entry.descriptor >= 0) {
            performAll(XATarget::OnDescriptor(entry.descriptor, entry.path));
        }
        return;
    case XATreeWalkType::Link:
        if (link_ == XAFinalLink::ActOn) {
            performAll(XATarget::AtPath(entry.path, XAFinalLink::ActOn));
        }
        return;
    case XATreeWalkType::Special:
        // Never opened: opening a FIFO or a device can act on it.
        performAll(XATarget::AtPath(entry.path, XAFinalLink::ActOn));
        return;
    }
}

void XATreeRun::performOnRegularFile(const XATreeWalkEntry &entry) {
    // A path too long for the path calls is still reached through its folder.
    if (files_ == XATreeRunFiles::ByPath && entry.pathLength < PATH_MAX) {
        performAll(XATarget::AtPath(entry.path, XAFinalLink::ActOn));
        return;
    }
    int descriptor = openat(entry.folder, entry.name, XAWalkedFileOpenFlags);
    if (descriptor >= 0) {
        performAll(XATarget::OnDescriptor(descriptor, entry.path));
        close(descriptor);
        return;
    }
    // A link in its place since the folder was read is a link; a file that cannot be opened
    // (no read permission, no descriptor left) is still reached by its path.
    if (errno != ELOOP || link_ == XAFinalLink::ActOn) {
        performAll(XATarget::AtPath(entry.path, XAFinalLink::ActOn));
    }
}
