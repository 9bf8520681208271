// Linux side of the below-a-folder open: openat2 through syscall, since Debian 12's C library
// has neither a wrapper nor struct open_how.
#include "platform/XAPlatformBeneath.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// The kernel's struct open_how and the resolve bits used here (include/uapi/linux/openat2.h).
struct XAOpenHow {
    uint64_t flags;
    uint64_t mode;
    uint64_t resolve;
};

constexpr long kXAOpenat2Number = 437;
constexpr uint64_t kXAResolveNoMagicLinks = 0x02;
constexpr uint64_t kXAResolveBeneath = 0x08;
// A `..` that a rename races is refused with EAGAIN; a few more tries then give up.
constexpr int kXAOpenBeneathTries = 8;

bool gXAOpenBeneathMissing = false;
bool gXAOpenBeneathPretendMissing = false;

// After ELOOP from the open of how, tells a link of /proc from a loop of links: a lookup below a
// folder that does not refuse /proc's links first refuses them as leading out (EXDEV). Only an
// O_PATH open is tried so, which sets nothing off whatever it reaches. The errno to give.
int XAOpenBeneathLoopError(int folder, const char *path, const XAOpenHow &how) {
    if ((how.flags & O_PATH) == 0) {
        return ELOOP;
    }
    XAOpenHow scoped = how;
    scoped.resolve = kXAResolveBeneath;
    long result = syscall(kXAOpenat2Number, folder, path, &scoped, sizeof scoped);
    if (result >= 0) {
        close(static_cast<int>(result));
        return ELOOP;
    }
    return errno == EXDEV ? EXDEV : ELOOP;
}

} // namespace

XAOpened XAPlatformOpenBeneath(int folder, const char *path, int flags) {
    if (gXAOpenBeneathMissing || gXAOpenBeneathPretendMissing) {
        return {-1, XAOutcome::Refusal(ENOSYS)};
    }
    XAOpenHow how = {.flags = static_cast<uint64_t>(static_cast<unsigned>(flags)),
                     .mode = 0,
                     .resolve = kXAResolveBeneath | kXAResolveNoMagicLinks};
    for (int tries = 1;; ++tries) {
        long result = syscall(kXAOpenat2Number, folder, path, &how, sizeof how);
        if (result >= 0) {
            return {static_cast<int>(result), XAOutcome::Done()};
        }
        if (errno == ENOSYS) {
            gXAOpenBeneathMissing = true;
        }
        if (errno == ELOOP) {
            return {-1, XAOutcome::Refusal(XAOpenBeneathLoopError(folder, path, how))};
        }
        if (errno != EAGAIN || tries == kXAOpenBeneathTries) {
            return {-1, XAOutcome::Refusal(errno)};
        }
    }
}

void XAPlatformPretendNoOpenBeneath(bool pretend) {
    gXAOpenBeneathPretendMissing = pretend;
}
