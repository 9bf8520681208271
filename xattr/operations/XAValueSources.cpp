#include "operations/XAValueSources.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "operations/XAAttributeFailureReason.h"
#include "platform/XAOpenForReading.h"
#include "platform/XAPlatformFiles.h"
#include "platform/XAReachedTarget.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFAllocator.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAMemory.h"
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

// Opens the value file at bytes into *descriptor. A FIFO (as stat finds it) is opened blocking,
// so that it waits for its writer as any reader would; everything else without blocking. The
// file must still be of the type that stat found, so that a file swapped in between is never
// read.
static XAOutcome XAOpenValueFile(const char *bytes, int *descriptor) {
    struct stat named;
    const XAOutcome queried = XAPlatformStatus(bytes, XAFinalLink::Follow, &named);
    if (!queried.done()) {
        return XAOutcome::Failed(queried.error);
    }
    if (!XAIsValueFileType(named.st_mode)) {
        return XAValueFileTypeRefusal(named.st_mode);
    }
    const XAOpened opened = XAOpenForReading(
        bytes, S_ISFIFO(named.st_mode) ? XAOpenWaiting::ForWriter : XAOpenWaiting::Never);
    if (!opened.done()) {
        return XAOutcome::Failed(opened.outcome.error);
    }
    struct stat status;
    if (!XAPlatformStatusOf(opened.descriptor, &status).done() ||
        (status.st_mode & S_IFMT) != (named.st_mode & S_IFMT)) {
        XAPlatformClose(opened.descriptor);
        return XAOutcome::Refused("changed while it was opened");
    }
    *descriptor = opened.descriptor;
    return XAOutcome::Done();
}

// Reads descriptor to its end into buffer, which holds XA_VALUE_FILE_MAX + 1 bytes: *length
// bytes, capped at that size (so a length over XA_VALUE_FILE_MAX means the file is too large),
// or the refusal of the read that failed.
static XAOutcome XAReadToEnd(int descriptor, char *buffer, size_t *length) {
    const size_t capacity = static_cast<size_t>(XA_VALUE_FILE_MAX) + 1;
    *length = 0;
    while (*length < capacity) {
        size_t got = 0;
        const XAOutcome filled =
            XAPlatformRead(descriptor, buffer + *length, capacity - *length, &got);
        if (!filled.done() || got == 0) {
            return filled;
        }
        *length += got;
    }
    return XAOutcome::Done();
}

// The contents of an open file of at most XA_VALUE_FILE_MAX bytes, read to its end.
static XAMade<CFDataRef> XAReadValueFileDescriptor(int descriptor) {
    XAMallocHolder buffer(XAMemoryAllocate(static_cast<size_t>(XA_VALUE_FILE_MAX) + 1));
    if (!buffer) {
        return XAMade<CFDataRef>::Not(XAOutcome::OutOfMemory());
    }
    size_t length = 0;
    const XAOutcome filled = XAReadToEnd(descriptor, buffer.get(), &length);
    if (!filled.done()) {
        return XAMade<CFDataRef>::Not(XAOutcome::Failed(filled.error));
    }
    if (length > XA_VALUE_FILE_MAX) {
        return XAMade<CFDataRef>::Not(XAOutcome::Refused("larger than 4096 bytes"));
    }
    return XAMade<CFDataRef>::Adopting(
        XADataCreateAdoptingBytes(kCFAllocatorDefault, buffer, static_cast<CFIndex>(length)));
}

XAMade<CFDataRef> XAReadValueFile(CFStringRef path) {
    XAMallocHolder bytes(XACopyUTF8String(path));
    if (!bytes) {
        return XAMade<CFDataRef>::Not(XAOutcome::OutOfMemory());
    }
    int descriptor = -1;
    XAOutcome opened = XAOpenValueFile(bytes.get(), &descriptor);
    if (!opened.done()) {
        return XAMade<CFDataRef>::Not(opened);
    }
    XAMade<CFDataRef> data = XAReadValueFileDescriptor(descriptor);
    XAPlatformClose(descriptor);
    return data;
}

CFDataRef XACreateDataWithContentsOfPath(CFStringRef path) {
    return XAReadValueFile(path).object.leak();
}

// The outcome of a value read that gave no value, in the words of a value source.
static XAOutcome XAValueSourceOutcome(XAOutcome outcome, const char *name) {
    if (outcome.kind == XAOutcomeKind::Empty) {
        return XAOutcome::Refused("empty value");
    }
    if (outcome.kind == XAOutcomeKind::Absent) {
        return XAOutcome::Refused("no such attribute");
    }
    if (outcome.kind == XAOutcomeKind::Failed) {
        const char *phrase = XAAttributeFailurePhrase(outcome.error, name);
        if (phrase != nullptr) {
            return XAOutcome::Refused(phrase);
        }
    }
    return outcome;
}

XAMade<CFDataRef> XAReadAttributeValue(CFAllocatorRef allocator, const XATarget &target,
                                       const char *name) {
    XAValue value;
    XAOutcome outcome = XAReadValue(target, name, 0, 0, &value);
    if (!outcome.done()) {
        return XAMade<CFDataRef>::Not(XAValueSourceOutcome(outcome, name));
    }
    return XAMade<CFDataRef>::Adopting(
        XADataCreateAdoptingBytes(allocator, value.bytes, static_cast<CFIndex>(value.length)));
}

CFDataRef XAAttributeCopyValueData(CFAllocatorRef allocator, int descriptor, const char *name) {
    return XAReadAttributeValue(allocator, XATarget::OnDescriptor(descriptor, nullptr), name)
        .object.leak();
}

XAMade<CFDataRef> XAReadAttributeValueOfPath(CFAllocatorRef allocator, CFStringRef path,
                                             const char *name) {
    XAMallocHolder bytes(XACopyUTF8String(path));
    if (!bytes) {
        // Every path string has a UTF-8 form; the conversion fails only for memory.
        return XAMade<CFDataRef>::Not(XAOutcome::OutOfMemory());
    }
    const XAReachedTarget reached(bytes.get(), XAFinalLink::Follow);
    if (!reached.outcome().done()) {
        return XAMade<CFDataRef>::Not(XAOutcome::Failed(reached.outcome().error));
    }
    return XAReadAttributeValue(allocator, reached.target(), name);
}
