// The size-then-read dance of the attribute calls, written once for every reader.
#pragma once

#include <sys/types.h>

#include <cstring>

#include "runtime/XAMallocHolder.h"
#include "runtime/XAOutcome.h"

// The name list of descriptor: names back to back, each ended by a NUL, in length bytes. The
// buffer holds one zero byte more than length, so even a last name that lacks its NUL ends
// inside it. Done, or (nothing to walk): Empty when the file has no attributes, Failed with the
// call's errno, or OutOfMemory when the buffer could not be had.
struct XANameList {
    XAMallocHolder bytes;
    ssize_t length = 0;
};
XAOutcome XAReadNameList(int descriptor, XANameList *list);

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
// one read offering the queried size plus offeredSlack bytes. Done, or (value then holds
// nothing) Absent when there is no attribute of that name, Empty when a call gives 0, and
// otherwise as for XAReadNameList.
struct XAValue {
    XAMallocHolder bytes;
    ssize_t length = 0;
};
XAOutcome XAReadValue(int descriptor, const char *name, size_t slack, size_t offeredSlack,
                      XAValue *value);
