#include "engine/XATreeRun.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAOperation.h"
#include "platform/XAEntryWay.h"
#include "platform/XAPlatformFiles.h"
#include "platform/XAPlatformFolders.h"

XATreeRun::XATreeRun(CFArrayRef operations, const XAPlan &plan, XAOutput &output,
                     XAEntryOpening opening)
    : operations_(operations), plan_(plan), output_(output), link_(plan.finalLink()),
      opening_(opening) {
    // Each level of a walk holds a descriptor, so the depth a walk reaches is the limit of open
    // files.
    XAPlatformRaiseDescriptorLimit();
}

void XATreeRun::performBelow(const XATarget &top) {
    if (top.descriptor() < 0) {
        return;
    }
    if (XAEntryWayOfThisRun() == XAEntryWay::Neither) {
        // Every way left would reach entries by paths that a swap can redirect.
        struct stat status;
        if (XAPlatformStatusOf(top.descriptor(), &status).done() && S_ISDIR(status.st_mode)) {
            XAReportFailure(output_, top.path(), nullptr,
                            XAOutcome::Refused("cannot walk without /proc on this kernel"));
        }
        return;
    }
    const XATreeWalkCallBacks callBacks = {this, visit, problem, ended};
    (void)walk_.walk(top.descriptor(), top.path(), callBacks);
}

void XATreeRun::reportUnreadableTop(const XATarget &top) {
    struct stat status;
    const XAFinalLink link = top.followsFinalLink() ? XAFinalLink::Follow : XAFinalLink::ActOn;
    if (XAPlatformStatus(top.path(), link, &status).done() && S_ISDIR(status.st_mode)) {
        XAReportFailure(output_, top.path(), nullptr, XAOutcome::Failed(EACCES));
    }
}

void XATreeRun::visit(void *context, const XATreeWalkEntry &entry) {
    static_cast<XATreeRun *>(context)->performOn(entry);
}

bool XATreeRun::ended(void *context) {
    return static_cast<XATreeRun *>(context)->output_.ended();
}

void XATreeRun::problem(void *context, const char *path, XAOutcome why) {
    XAReportFailure(static_cast<XATreeRun *>(context)->output_, path, nullptr, why);
}

void XATreeRun::performAll(const XATarget &target) {
    XAOperationsPerform(operations_, plan_, target.readingInto(&buffers_), output_);
}

void XATreeRun::performOn(const XATreeWalkEntry &entry) {
    switch (entry.type) {
    case XATreeWalkType::Directory:
        // A folder that could not be opened is reported by the walk, in one line.
        if (entry.descriptor >= 0) {
            performAll(XATarget::OnDescriptor(entry.descriptor, entry.path));
        } else if (entry.opened.kind == XAOutcomeKind::Failed && entry.opened.error == EACCES) {
            performWritingOnFolder(entry);
        }
        return;
    case XATreeWalkType::Link:
        if (link_ == XAFinalLink::ActOn) {
            performOnEntry(entry);
        }
        return;
    case XATreeWalkType::Regular:
    case XATreeWalkType::Special:
        performOnEntry(entry);
        return;
    }
}

// A folder that its reader may not read still gets the operations that write, by its name, as a
// directory argument that cannot be read does; the walk reports that it cannot go in.
void XATreeRun::performWritingOnFolder(const XATreeWalkEntry &entry) {
    const XAReachedEntry reached(entry.folder, entry.name, entry.path, XAFinalLink::ActOn);
    if (!reached.outcome().done()) {
        XAReportFailure(output_, entry.path, nullptr, reached.outcome());
        return;
    }
    XAOperationsPerformWriting(operations_, plan_, reached.target(), output_);
}

// The entry by its name in its folder, a final link never followed: whatever the entry has
// become since its folder was read, only the entry itself is acted on.
void XATreeRun::performOnEntry(const XATreeWalkEntry &entry) {
    const XAFinalLink link = XAFinalLink::ActOn;
    const XAReachedEntry reached(entry.folder, entry.name, entry.path, link, opening_);
    if (!reached.outcome().done()) {
        XAReportFailure(output_, entry.path, nullptr, reached.outcome());
        return;
    }
    performAll(reached.target());
}
