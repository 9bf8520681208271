// Live mode on Linux: the facts of "/" from statx, the report from /sys/block. No privileges,
// no udev, no external command.
#include "IdbitsSource.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

#include "IdbitsSysfsReport.h"

IdbitsRootFacts IdbitsReadRootFacts(const char *folder) {
    IdbitsRootFacts facts{};
    struct statx info {};
    if (statx(AT_FDCWD, folder, 0, STATX_BASIC_STATS | STATX_MNT_ID, &info) != 0) {
        facts.statError = errno != 0 ? errno : EIO;
        return facts;
    }
    facts.major = info.stx_dev_major;
    facts.minor = info.stx_dev_minor;
    facts.hasMountId = (info.stx_mask & STATX_MNT_ID) != 0;
    facts.mountId = facts.hasMountId ? info.stx_mnt_id : 0;
    return facts;
}

bool IdbitsOpenLiveReport(const char *rootFolder, const char *firstDisk, IdbitsStream *stream) {
    *stream = IdbitsStream{nullptr, nullptr, false, ReportLines::InPieces};
    char *text = nullptr;
    size_t length = 0;
    FILE *writer = open_memstream(&text, &length);
    if (writer == nullptr) {
        return false;
    }
    IdbitsWriteSysfsReport(rootFolder, firstDisk, writer);
    // A memory stream that ran out of room reports it here; a cut report would mislead.
    bool complete = ferror(writer) == 0;
    int saved = errno;
    if (fclose(writer) != 0) {
        complete = false;
        saved = errno;
    }
    if (!complete) {
        free(text);
        errno = saved != 0 ? saved : ENOMEM;
        return false;
    }
    return IdbitsOpenTextStream(text, length, stream);
}
