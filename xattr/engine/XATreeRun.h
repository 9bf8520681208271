// The operations of a recursive run on everything below one directory argument. The entries
// that the walk meets are no command-line files: no echo, no snapshot, no object made for
// them; each is reached from its folder's descriptor by its one name (platform/XAReachedEntry.h),
// never by a path, and let go as soon as its operations are done.
#pragma once

#include "engine/XAOutput.h"
#include "engine/XAPlan.h"
#include "engine/XATreeWalk.h"
#include "platform/XAReachedEntry.h"
#include "platform/XATarget.h"
#include "runtime/CFArray.h"
#include "runtime/XAReusedBuffers.h"

class XATreeRun {
  public:
    // operations (lent) are performed in order on each entry under plan (lent), printing to
    // output. When the plan acts on links themselves (XAFinalLink::ActOn) the links met are
    // acted on; otherwise they are passed over.
    // opening says whether a regular file is given a descriptor of its own where the way of
    // reaching entries allows (worth it when each file takes several calls). Raises the soft
    // limit of open files to the hard one, since the walk holds a descriptor for each level.
    XATreeRun(CFArrayRef operations, const XAPlan &plan, XAOutput &output, XAEntryOpening opening);

    // When top, a directory argument as the run reached it, is open as a folder, performs the
    // operations on every entry below it, depth first, each folder's entries in byte order of
    // their names, starting from top's own descriptor; a folder that cannot be read or lies on
    // its own way down is reported and passed over. The top itself is the caller's. The walk
    // ends early when the output says the run has ended.
    void performBelow(const XATarget &top);
    // Reports a top that could not be opened for want of read permission, when it is a folder
    // (so that its walk was asked for and cannot be made), as the walk reports such a folder.
    void reportUnreadableTop(const XATarget &top);

  private:
    static void visit(void *context, const XATreeWalkEntry &entry);
    static void problem(void *context, const char *path, XAOutcome why);
    static bool ended(void *context);
    void performOn(const XATreeWalkEntry &entry);
    void performOnEntry(const XATreeWalkEntry &entry);
    void performWritingOnFolder(const XATreeWalkEntry &entry);
    void performAll(const XATarget &target);

    CFArrayRef operations_;
    const XAPlan &plan_;
    XAOutput &output_;
    XAFinalLink link_;
    XAEntryOpening opening_;
    XATreeWalk walk_;
    XAReusedBuffers buffers_;
};
