// The operations of a recursive run on everything below one directory argument. The entries
// that the walk meets are no command-line files: no echo, no snapshot, no object made for
// them; each is reached with the cheapest calls that are correct for it and let go as soon as
// its operations are done.
#pragma once

#include "engine/XAOutput.h"
#include "engine/XATreeWalk.h"
#include "platform/XATarget.h"
#include "runtime/CFArray.h"
#include "runtime/XAReusedBuffers.h"

// How the walk reaches a regular file: through a descriptor opened from its folder (one open
// and one close, then every call without a path lookup), or through path calls alone (a
// lookup for each call, no open).
enum class XATreeRunFiles { ByDescriptor, ByPath };

class XATreeRun {
  public:
    // operations (lent) are performed in order on each entry, printing to output. With
    // XAFinalLink::ActOn the links met are acted on themselves; otherwise they are passed over.
    XATreeRun(CFArrayRef operations, XAOutput &output, XAFinalLink link, XATreeRunFiles files);

    // When the file at top (bytes, as the command line gave it) is a directory, or with
    // XAFinalLink::Follow a link to one, performs the operations on every entry below it, depth
    // first, each folder's entries in byte order of their names; a folder that cannot be read
    // or lies on its own way down is reported and passed over. The top itself is the caller's.
    // The walk ends early when the output says the run has ended.
    void performBelow(const char *top);

  private:
    static void visit(void *context, const XATreeWalkEntry &entry);
    static void problem(void *context, const char *path, XAOutcome why);
    static bool ended(void *context);
    void performOn(const XATreeWalkEntry &entry);
    void performOnRegularFile(const XATreeWalkEntry &entry);
    void performAll(const XATarget &target);

    CFArrayRef operations_;
    XAOutput &output_;
    XAFinalLink link_;
    XATreeRunFiles files_;
    XATreeWalk walk_;
    XAReusedBuffers buffers_;
};
