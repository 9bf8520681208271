#include "platform/XAEntryWay.h"

#include <sys/vfs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/XAPlatformXattr.h"

// The file system type of a mounted /proc.
constexpr long XAProcSuperMagic = 0x9fa0;

namespace {
// 0 until the way is found, then the way plus one.
int gChosenWay = 0;
} // namespace

static bool XAHasEntryCalls() {
    // No descriptor at all: a kernel with the call refuses it (EBADF) without looking at
    // anything; one without says ENOSYS. A filter that forbids the call says EPERM instead.
    if (XAPlatformEntryListXattr(-1, "", nullptr, 0, XA_XATTR_NOFOLLOW) == 0) {
        return true;
    }
    return errno != ENOSYS && errno != EPERM;
}

static bool XAHasProcDescriptors() {
    struct statfs status;
    return statfs("/proc/self/fd", &status) == 0 && status.f_type == XAProcSuperMagic;
}

XAEntryWay XAEntryWayFind() {
    const char *chosen = std::getenv("XA_ENTRY_WAY");
    if (chosen != nullptr && std::strcmp(chosen, "entry") == 0) {
        return XAEntryWay::EntryCalls;
    }
    if (chosen != nullptr && std::strcmp(chosen, "proc") == 0) {
        return XAEntryWay::ProcDescriptors;
    }
    if (chosen != nullptr && std::strcmp(chosen, "none") == 0) {
        return XAEntryWay::Neither;
    }
    if (XAHasEntryCalls()) {
        return XAEntryWay::EntryCalls;
    }
    return XAHasProcDescriptors() ? XAEntryWay::ProcDescriptors : XAEntryWay::Neither;
}

XAEntryWay XAEntryWayOfThisRun() {
    if (gChosenWay == 0) {
        gChosenWay = static_cast<int>(XAEntryWayFind()) + 1;
    }
    return static_cast<XAEntryWay>(gChosenWay - 1);
}

void XAEntryWayForce(XAEntryWay way) {
    gChosenWay = static_cast<int>(way) + 1;
}
