#include "reading/XAAttributeReading.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/XATarget.h"
#include "runtime/XAMemory.h"
#include "runtime/XAReusedBuffers.h"

// The first room of a reused buffer: a file's names, or one value, as they usually are. The
// system clears as much as a read offers, so a buffer grows only when a read needs it to.
constexpr size_t XAFirstNamesRoom = 1024;
constexpr size_t XAFirstValueRoom = 256;

// The outcome of a target's read, the system's want of memory taken as the program's own.
static XAOutcome XAReadOutcome(const XAOutcome &read) {
    return read.kind == XAOutcomeKind::Failed ? XAOutcome::Failed(read.error) : read;
}

// The room that try number attempt offers its read: the size that query gives on the first try,
// as the calls are specified; twice the size it gives now on the tries after a read found its
// buffer too small, so that what grows a little in between still fits; on the last try
// XAReadMaximum, with no query. Done with *room set, or the outcome of a query that found
// nothing or failed.
template <typename Query>
static XAOutcome XARoomForAttempt(int attempt, Query query, size_t *room) {
    if (attempt == XAReadAttempts) {
        *room = XAReadMaximum;
        return XAOutcome::Done();
    }
    size_t queried = 0;
    XAOutcome sized = query(&queried);
    if (!sized.done()) {
        return sized;
    }
    *room = attempt == 1 ? queried : std::min(2 * queried, std::max(queried, XAReadMaximum));
    return XAOutcome::Done();
}

// room bytes for one try's read of a name list, cleared: the target's reused buffer when its
// reads ask for the size first (lent), else a block of its own (held in *owned); NULL when memory
// fails.
static char *XANameListRoom(const XATarget &target, size_t room, XAMallocHolder *owned) {
    if (target.buffers() != nullptr) {
        XAGrowableArray<char> &buffer = target.buffers()->names;
        if (!buffer.reserve(room)) {
            return nullptr;
        }
        std::memset(buffer.data(), 0, room);
        return buffer.data();
    }
    *owned = XAMallocHolder(XAMemoryAllocateCleared(room, 1));
    return owned->get();
}

// One try at the name list: its size (as the attempt asks), then one read.
static XAOutcome XAReadNameListOnce(const XATarget &target, int attempt, XANameList *list,
                                    bool *grew) {
    size_t room = 0;
    XAOutcome sized = XARoomForAttempt(
        attempt, [&](size_t *size) { return XAReadOutcome(target.listNames(nullptr, 0, size)); },
        &room);
    if (!sized.done()) {
        return sized;
    }
    XAMallocHolder owned;
    char *names = XANameListRoom(target, room + 1, &owned);
    if (names == nullptr) {
        return XAOutcome::OutOfMemory();
    }
    size_t length = 0;
    XAOutcome read = XAReadOutcome(target.listNames(names, room, &length));
    *grew = XATarget::foundRoomTooSmall(read);
    if (!read.done()) {
        return read;
    }
    list->borrowed = owned ? nullptr : names;
    list->bytes = std::move(owned);
    list->length = static_cast<ssize_t>(length);
    return XAOutcome::Done();
}

// size bytes from allocator, not cleared, or NULL when they cannot be had.
static void *XAAllocateUncleared(CFAllocatorRef allocator, size_t size) {
    if (size > LONG_MAX) {
        return nullptr;
    }
    return CFAllocatorAllocate(allocator, static_cast<CFIndex>(size), 0);
}

// capacity bytes for one try's read of a value, not cleared: the caller's room when it gave one,
// the target's reused buffer when its reads ask for the size first (both lent), else a block of
// the value's allocator (held in *owned); NULL when memory fails.
static uint8_t *XAValueRoomFor(const XATarget &target, XAValue *value, size_t capacity,
                               XAMallocHolder *owned) {
    if (value->room.give != nullptr) {
        return value->room.give(value->room.info, capacity);
    }
    if (target.buffers() != nullptr) {
        XAGrowableArray<char> &buffer = target.buffers()->value;
        return buffer.reserve(capacity) ? reinterpret_cast<uint8_t *>(buffer.data()) : nullptr;
    }
    *owned = XAMallocHolder(XAAllocateUncleared(value->allocator, capacity), value->allocator);
    return owned->get<uint8_t>();
}

// One try at a value: its size (as the attempt asks), then one read. A size query never finds a
// buffer too small, so ERANGE there (a name too long) is the query's failure and is not tried
// again.
static XAOutcome XAReadValueOnce(const XATarget &target, const char *name, size_t slack,
                                 size_t offeredSlack, int attempt, XAValue *value, bool *grew) {
    size_t room = 0;
    XAOutcome sized = XARoomForAttempt(
        attempt,
        [&](size_t *size) { return XAReadOutcome(target.getValue(name, nullptr, 0, size)); },
        &room);
    if (!sized.done()) {
        return sized;
    }
    const size_t capacity = room + slack;
    XAMallocHolder owned;
    uint8_t *bytes = XAValueRoomFor(target, value, capacity, &owned);
    if (bytes == nullptr) {
        return XAOutcome::OutOfMemory();
    }
    size_t length = 0;
    XAOutcome read = XAReadOutcome(target.getValue(name, bytes, room + offeredSlack, &length));
    *grew = XATarget::foundRoomTooSmall(read);
    if (!read.done()) {
        return read;
    }
    // The read wrote the first length bytes; only the rest is cleared.
    if (length < capacity) {
        std::memset(bytes + length, 0, capacity - length);
    }
    value->borrowed = owned ? nullptr : bytes;
    value->bytes = std::move(owned);
    value->length = static_cast<ssize_t>(length);
    return XAOutcome::Done();
}

// Calls once(attempt, &grew) until its read no longer finds that what it reads grew since its
// size query, at most XAReadAttempts times; past that, refused with phrase.
template <typename Once> static XAOutcome XAReadRetryingGrowth(Once once, const char *phrase) {
    for (int attempt = 1;; ++attempt) {
        bool grew = false;
        XAOutcome outcome = once(attempt, &grew);
        if (!grew) {
            return outcome;
        }
        if (attempt == XAReadAttempts) {
            return XAOutcome::Refused(phrase);
        }
    }
}

// Reads with call(buffer, size, &length) into buffer, offering all its room but slack bytes,
// which are cleared after what the read gave; when the read finds the room too small, the buffer
// grows to the room of the next try (XARoomForAttempt, asking with call(NULL, 0, &size)) and the
// read is tried again, XAReadAttempts times in all. Done with *length, or as XAReadNameList
// says; Refused with phrase when it kept growing.
template <typename Call>
static XAOutcome XAReadReusing(XAGrowableArray<char> &buffer, size_t firstRoom, size_t slack,
                               Call call, ssize_t *length, const char *phrase) {
    if (!buffer.reserve(firstRoom)) {
        return XAOutcome::OutOfMemory();
    }
    for (int attempt = 1;; ++attempt) {
        size_t got = 0;
        XAOutcome read = call(buffer.data(), buffer.capacity() - slack, &got);
        if (read.done()) {
            std::memset(buffer.data() + got, 0, slack);
            *length = static_cast<ssize_t>(got);
            return read;
        }
        if (!XATarget::foundRoomTooSmall(read)) {
            return read;
        }
        if (attempt == XAReadAttempts) {
            return XAOutcome::Refused(phrase);
        }
        size_t room = 0;
        XAOutcome sized = XARoomForAttempt(
            attempt + 1, [&](size_t *size) { return call(nullptr, 0, size); }, &room);
        if (!sized.done()) {
            return sized;
        }
        if (!buffer.reserve(room + slack)) {
            return XAOutcome::OutOfMemory();
        }
    }
}

static XAOutcome XAReadNameListReusing(const XATarget &target, XANameList *list) {
    XAGrowableArray<char> &buffer = target.buffers()->names;
    XAOutcome outcome = XAReadReusing(
        buffer, XAFirstNamesRoom, 1,
        [&](char *names, size_t size, size_t *got) {
            return XAReadOutcome(target.listNames(names, size, got));
        },
        &list->length, "name list kept growing while it was read");
    list->borrowed = outcome.done() ? buffer.data() : nullptr;
    return outcome;
}

static XAOutcome XAReadValueReusing(const XATarget &target, const char *name, size_t slack,
                                    XAValue *value) {
    XAGrowableArray<char> &buffer = target.buffers()->value;
    XAOutcome outcome = XAReadReusing(
        buffer, XAFirstValueRoom, slack,
        [&](char *bytes, size_t size, size_t *got) {
            return XAReadOutcome(target.getValue(name, bytes, size, got));
        },
        &value->length, "value kept growing while it was read");
    value->borrowed = outcome.done() ? reinterpret_cast<const uint8_t *>(buffer.data()) : nullptr;
    return outcome;
}

XAOutcome XAReadNameList(const XATarget &target, XANameList *list) {
    if (target.buffers() != nullptr && !target.asksSizeFirst()) {
        return XAReadNameListReusing(target, list);
    }
    return XAReadRetryingGrowth(
        [&](int attempt, bool *grew) { return XAReadNameListOnce(target, attempt, list, grew); },
        "name list kept growing while it was read");
}

XAOutcome XAReadValue(const XATarget &target, const char *name, size_t slack, size_t offeredSlack,
                      XAValue *value) {
    if (target.buffers() != nullptr && !target.asksSizeFirst() && value->room.give == nullptr) {
        return XAReadValueReusing(target, name, slack, value);
    }
    return XAReadRetryingGrowth(
        [&](int attempt, bool *grew) {
            return XAReadValueOnce(target, name, slack, offeredSlack, attempt, value, grew);
        },
        "value kept growing while it was read");
}
