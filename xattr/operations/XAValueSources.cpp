#include "operations/XAValueSources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "operations/XAAttributeFailureReason.h"
#include "reading/XAAttributeReading.h"
#include "reading/XAOpenForReading.h"
#include "runtime/CFAllocator.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"

// Whether a file of this type is read as a value: a regular file (also one of /proc or /sys,
// whose reported size says nothing of what it holds), or a pipe or FIFO. A terminal, a device,
// a socket or a directory is never read, so that nothing waits for input that may not come.
static bool XAIsValueFileType(mode_t mode) {
    return S_ISREG(mode) || S_ISFIFO(mode);
}

static XAOutcome XAValueFileTypeRefusal(mode_t mode) {
    return S_ISDIR(mode) ? XAOutcome::Failed(EISDIR)
                         : XAOutcome::Refused("not a regular file or pipe");
}

// Opens the value file at bytes. A FIFO (as stat finds it) is opened blocking, so that it waits
// for its writer as any reader would; everything else without blocking. The file must still be
// of the type that stat found, so that a file swapped in between is never read.
static int XAOpenValueFile(const char *bytes, XAOutcome *why) {
    struct stat named;
    if (stat(bytes, &named) != 0) {
        XAOutcomeStore(why, XAOutcome::Failed(errno));
        return -1;
    }
    if (!XAIsValueFileType(named.st_mode)) {
        XAOutcomeStore(why, XAValueFileTypeRefusal(named.st_mode));
        return -1;
    }
    int descriptor = XAOpenForReading(bytes, S_ISFIFO(named.st_mode) ? XAOpenWaiting::ForWriter
                                                                     : XAOpenWaiting::Never);
    if (descriptor < 0) {
        XAOutcomeStore(why, XAOutcome::Failed(errno));
        return -1;
    }
    struct stat opened;
    if (fstat(descriptor, &opened) != 0 || (opened.st_mode & S_IFMT) != (named.st_mode & S_IFMT)) {
        XAOutcomeStore(why, XAOutcome::Refused("changed while it was opened"));
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Reads descriptor to its end into buffer, which holds XA_VALUE_FILE_MAX + 1 bytes: the length
// read, capped at that size (so a length over XA_VALUE_FILE_MAX means the file is too large),
// or -1 with errno set.
static ssize_t XAReadToEnd(int descriptor, char *buffer) {
    size_t capacity = static_cast<size_t>(XA_VALUE_FILE_MAX) + 1;
    size_t length = 0;
    while (length < capacity) {
        ssize_t got = read(descriptor, buffer + length, capacity - length);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        length += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(length);
}

// The contents of an open file of at most XA_VALUE_FILE_MAX bytes, read to its end.
static CFDataRef XACreateDataWithContentsOfDescriptor(int descriptor, XAOutcome *why) {
    XAMallocHolder buffer(std::malloc(static_cast<size_t>(XA_VALUE_FILE_MAX) + 1));
    if (!buffer) {
        XAOutcomeStore(why, XAOutcome::OutOfMemory());
        return nullptr;
    }
    ssize_t length = XAReadToEnd(descriptor, buffer.get());
    if (length < 0) {
        XAOutcomeStore(why, XAOutcome::Failed(errno));
        return nullptr;
    }
    if (length > XA_VALUE_FILE_MAX) {
        XAOutcomeStore(why, XAOutcome::Refused("larger than 4096 bytes"));
        return nullptr;
    }
    CFDataRef data =
        XADataCreateAdoptingBytes(kCFAllocatorDefault, buffer, static_cast<CFIndex>(length));
    if (data == nullptr) {
        XAOutcomeStore(why, XAOutcome::OutOfMemory());
    }
    return data;
}

CFDataRef XACreateDataWithContentsOfPath(CFStringRef path, XAOutcome *why) {
    XAMallocHolder bytes(XACopyUTF8String(path));
    if (!bytes) {
        XAOutcomeStore(why, XAOutcome::OutOfMemory());
        return nullptr;
    }
    int descriptor = XAOpenValueFile(bytes.get(), why);
    if (descriptor < 0) {
        return nullptr;
    }
    CFDataRef data = XACreateDataWithContentsOfDescriptor(descriptor, why);
    close(descriptor);
    return data;
}

CFDataRef XAAttributeCopyValueData(CFAllocatorRef allocator, int descriptor, const char *name,
                                   XAOutcome *why) {
    XAValue value;
    XAOutcome outcome = XAReadValue(descriptor, name, 0, 0, &value);
    if (!outcome.done()) {
        if (outcome.kind == XAOutcomeKind::Empty) {
            outcome = XAOutcome::Refused("empty value");
        } else if (outcome.kind == XAOutcomeKind::Absent) {
            outcome = XAOutcome::Refused("no such attribute");
        } else if (outcome.kind == XAOutcomeKind::Failed) {
            const char *phrase = XAAttributeFailurePhrase(outcome.error, name);
            if (phrase != nullptr) {
                outcome = XAOutcome::Refused(phrase);
            }
        }
        XAOutcomeStore(why, outcome);
        return nullptr;
    }
    CFDataRef data =
        XADataCreateAdoptingBytes(allocator, value.bytes, static_cast<CFIndex>(value.length));
    if (data == nullptr) {
        XAOutcomeStore(why, XAOutcome::OutOfMemory());
    }
    return data;
}
