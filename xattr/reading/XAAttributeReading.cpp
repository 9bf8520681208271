#include "reading/XAAttributeReading.h"

#include <cerrno>
#include <cstdlib>

#include "platform/XAPlatformXattr.h"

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

XAOutcome XAReadNameList(int descriptor, XANameList *list) {
    ssize_t size = XAPlatformListXattr(descriptor, nullptr, 0, 0);
    if (size <= 0) {
        return XAOutcomeOfSize(size);
    }
    XAMallocHolder bytes(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (!bytes) {
        return XAOutcome::OutOfMemory();
    }
    ssize_t length = XAPlatformListXattr(descriptor, bytes.get(), static_cast<size_t>(size), 0);
    if (length <= 0) {
        return XAOutcomeOfSize(length);
    }
    list->bytes = std::move(bytes);
    list->length = length;
    return XAOutcome::Done();
}

XAOutcome XAReadValue(int descriptor, const char *name, size_t slack, size_t offeredSlack,
                      XAValue *value) {
    ssize_t size = XAPlatformGetXattr(descriptor, name, nullptr, 0, 0, 0);
    if (size <= 0) {
        return XAOutcomeOfSize(size);
    }
    XAMallocHolder bytes(std::calloc(static_cast<size_t>(size) + slack, 1));
    if (!bytes) {
        return XAOutcome::OutOfMemory();
    }
    ssize_t length = XAPlatformGetXattr(descriptor, name, bytes.get(),
                                        static_cast<size_t>(size) + offeredSlack, 0, 0);
    if (length <= 0) {
        return XAOutcomeOfSize(length);
    }
    value->bytes = std::move(bytes);
    value->length = length;
    return XAOutcome::Done();
}
