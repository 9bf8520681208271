// The size-then-read dance of the attribute calls, written once for every reader.
#pragma once

#include <sys/types.h>

#include <cstring>

#include "runtime/XAMallocHolder.h"

// The name list of descriptor: names back to back, each ended by a NUL, in length bytes. The
// buffer holds one zero byte more than length, so even a last name that lacks its NUL ends
// inside it. False (nothing to walk) when the file has no attributes or a call fails; errno is
// then ENOMEM when the buffer could not be had, and left alone when a call gave 0.
struct XANameList {
    XAMallocHolder bytes;
    ssize_t length = 0;
};
bool XAReadNameList(int descriptor, XANameList *list);

// Calls visit(name) for each name of the list, in list order, within its length; stops early
// when visit returns false.
template <typename Visit> void XAForEachName(const XANameList &list, Visit visit) {
    const char *names = list.bytes.get();
    ssize_t position = 0;
    while (position < list.length) {
        const char *name = names + position;
        if (!visit(name)) {
            return;
        }
        position += static_cast<ssize_t>(strlen(name)) + 1;
    }
}

// One attribute's value: the size query, a zero-filled buffer of the size plus slack bytes, and
// one read offering the queried size plus offeredSlack bytes. False when the size query or the
// read fails or gives 0 (errno as for XAReadNameList); value then holds nothing.
struct XAValue {
    XAMallocHolder bytes;
    ssize_t length = 0;
};
bool XAReadValue(int descriptor, const char *name, size_t slack, size_t offeredSlack,
                 XAValue *value);
