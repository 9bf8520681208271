#include "reading/XAAttributeReading.h"

#include <cerrno>
#include <cstdlib>

#include "platform/XAPlatformXattr.h"

bool XAReadNameList(int descriptor, XANameList *list) {
    ssize_t size = XAPlatformListXattr(descriptor, nullptr, 0, 0);
    if (size <= 0) {
        return false;
    }
    XAMallocHolder bytes(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (!bytes) {
        return false;
    }
    ssize_t length = XAPlatformListXattr(descriptor, bytes.get(), static_cast<size_t>(size), 0);
    if (length <= 0) {
        return false;
    }
    list->bytes = std::move(bytes);
    list->length = length;
    return true;
}

bool XAReadValue(int descriptor, const char *name, size_t slack, size_t offeredSlack,
                 XAValue *value) {
    ssize_t size = XAPlatformGetXattr(descriptor, name, nullptr, 0, 0, 0);
    if (size <= 0) {
        return false;
    }
    XAMallocHolder bytes(std::calloc(static_cast<size_t>(size) + slack, 1));
    if (!bytes) {
        return false;
    }
    ssize_t length = XAPlatformGetXattr(descriptor, name, bytes.get(),
                                        static_cast<size_t>(size) + offeredSlack, 0, 0);
    if (length <= 0) {
        return false;
    }
    value->bytes = std::move(bytes);
    value->length = length;
    return true;
}
