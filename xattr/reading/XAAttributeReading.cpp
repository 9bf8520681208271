#include "reading/XAAttributeReading.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/XAPlatformXattr.h"
#include "platform/XATarget.h"

// The outcome of an attribute call that gave size: empty for 0, the saved errno for a failure
// (a missing attribute told apart), done otherwise.
static XAOutcome XAOutcomeOfSize(ssize_t size) {
    if (size == 0) {
        return XAOutcome::Empty();
    }
    if (size < 0) {
        return errno == XA_ENOATTR ? XAOutcome::Absent() : XAOutcome::Failed(errno);
    }
    return XAOutcome::Done();
}

// The outcome of a read that followed a successful size query, and in *grew whether its buffer
// of the queried size was too small (what it reads grew after the query).
static XAOutcome XAOutcomeOfRead(ssize_t length, bool *grew) {
    *grew = length < 0 && errno == ERANGE;
    return XAOutcomeOfSize(length);
}

// One size query and one read of the name list.
static XAOutcome XAReadNameListOnce(const XATarget &target, XANameList *list, bool *grew) {
    ssize_t size = target.listNames(nullptr, 0);
    if (size <= 0) {
        return XAOutcomeOfSize(size);
    }
    XAMallocHolder bytes(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (!bytes) {
        return XAOutcome::OutOfMemory();
    }
    ssize_t length = target.listNames(bytes.get(), static_cast<size_t>(size));
    if (length <= 0) {
        return XAOutcomeOfRead(length, grew);
    }
    list->bytes = std::move(bytes);
    list->length = length;
    return XAOutcome::Done();
}

// size bytes from allocator, not cleared, or NULL when they cannot be had.
static void *XAAllocateUncleared(CFAllocatorRef allocator, size_t size) {
    if (size > LONG_MAX) {
        return nullptr;
    }
    return CFAllocatorAllocate(allocator, static_cast<CFIndex>(size), 0);
}

// One size query and one read of a value. A size query never finds a buffer too small, so
// ERANGE there (a name too long) is the query's failure and is not tried again.
static XAOutcome XAReadValueOnce(const XATarget &target, const char *name, size_t slack,
                                 size_t offeredSlack, XAValue *value, bool *grew) {
    ssize_t size = target.getValue(name, nullptr, 0);
    if (size <= 0) {
        return XAOutcomeOfSize(size);
    }
    const size_t capacity = static_cast<size_t>(size) + slack;
    XAMallocHolder bytes(XAAllocateUncleared(value->allocator, capacity), value->allocator);
    if (!bytes) {
        return XAOutcome::OutOfMemory();
    }
    ssize_t length = target.getValue(name, bytes.get(), static_cast<size_t>(size) + offeredSlack);
    if (length <= 0) {
        return XAOutcomeOfRead(length, grew);
    }
    // The read wrote the first length bytes; only the rest is cleared.
    if (static_cast<size_t>(length) < capacity) {
        std::memset(bytes.get() + length, 0, capacity - static_cast<size_t>(length));
    }
    value->bytes = std::move(bytes);
    value->length = length;
    return XAOutcome::Done();
}

// Calls once(&grew) until its read no longer finds that what it reads grew since its size
// query, at most XAReadAttempts times; past that, refused with phrase.
template <typename Once> static XAOutcome XAReadRetryingGrowth(Once once, const char *phrase) {
    for (int attempt = 1;; ++attempt) {
        bool grew = false;
        XAOutcome outcome = once(&grew);
        if (!grew) {
            return outcome;
        }
        if (attempt == XAReadAttempts) {
            return XAOutcome::Refused(phrase);
        }
    }
}

XAOutcome XAReadNameList(const XATarget &target, XANameList *list) {
    return XAReadRetryingGrowth([&](bool *grew) { return XAReadNameListOnce(target, list, grew); },
                                "name list kept growing while it was read");
}

XAOutcome XAReadValue(const XATarget &target, const char *name, size_t slack, size_t offeredSlack,
                      XAValue *value) {
    return XAReadRetryingGrowth(
        [&](bool *grew) { return XAReadValueOnce(target, name, slack, offeredSlack, value, grew); },
        "value kept growing while it was read");
}
