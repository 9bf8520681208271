// The size-then-read dance of the attribute calls, written once for every reader.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstring>

#include "platform/XAOutcome.h"
#include "platform/XATarget.h"
#include "runtime/XAMallocHolder.h"

// Each reader below asks for the size, then reads into a buffer of that size. When the read finds
// the buffer too small (ERANGE: the names or the value grew in between), it asks again and reads
// with room to spare, twice the new size; the last of its tries asks nothing and reads with the
// kernel's largest list or value, XAReadMaximum bytes, which no growth can outrun. Only a read
// that still finds that too small (which Linux never does) gives up, Refused with a phrase.
constexpr int XAReadAttempts = 4;
constexpr size_t XAReadMaximum = 65536;

// The name list of target: names back to back, each ended by a NUL, in length bytes. The
// buffer holds one zero byte more than length, so even a last name that lacks its NUL ends
// inside it. Done, or (nothing to walk): Empty when the file has no attributes, the target's
// outcome of a call that failed (its error saved at the call), Refused when it kept growing, or
// OutOfMemory when the buffer could not be had.
// For a target with reused buffers the names stay in its buffers (bytes is then empty) until
// the next read of a name list into them; its reads ask for the size first when the target
// says so, and otherwise only when a read finds the buffers too small.
struct XANameList {
    XAMallocHolder bytes;
    ssize_t length = 0;
    const char *borrowed = nullptr; // the names in a target's reused buffers
    const char *names() const { return borrowed != nullptr ? borrowed : bytes.get(); }
};
XAOutcome XAReadNameList(const XATarget &target, XANameList *list);

// Calls visit(name) for each name of the list, in list order, within its length; stops early
// when visit returns false.
template <typename Visit> void XAForEachName(const XANameList &list, Visit visit) {
    const char *names = list.names();
    ssize_t position = 0;
    while (position < list.length) {
        const char *name = names + position;
        if (!visit(name)) {
            return;
        }
        position += static_cast<ssize_t>(strlen(name)) + 1;
    }
}

// Room that a caller gives the read of a value, in storage of its own: give(info, capacity)
// returns capacity bytes to read into, or NULL when memory fails. It is called once for each try
// of the read, and only the last room it gave holds the value; what it gave before may go back
// when it is called again.
struct XAValueRoom {
    uint8_t *(*give)(void *info, size_t capacity) = nullptr;
    void *info = nullptr;
};

// One attribute's value: the size query, a buffer of the size plus slack bytes (from the value's
// allocator, which a caller may set first, or the room it gives), and a read offering the
// queried size plus offeredSlack bytes (at most slack); the buffer is zero past what the read
// gave. Done, or (value then holds nothing) Absent when there is no attribute of that name, Empty
// when a call gives 0, and otherwise as for XAReadNameList. ERANGE on the size query (the name is
// too long) is Failed. A target with reused buffers reads into them: after its size query when
// it asks for the size first, else at once, offering all their room, and asking for the size
// only when that read finds them too small. A value in the reused buffers or the caller's room
// (bytes is then empty) stays there until the next read of a value into them.
struct XAValue {
    XAMallocHolder bytes;
    ssize_t length = 0;
    CFAllocatorRef allocator = kCFAllocatorMalloc;
    XAValueRoom room;                  // where the read goes instead, when give is set
    const uint8_t *borrowed = nullptr; // the value in a target's reused buffers or in room
    const uint8_t *data() const {
        return borrowed != nullptr ? borrowed : bytes.get<const uint8_t>();
    }
};
XAOutcome XAReadValue(const XATarget &target, const char *name, size_t slack, size_t offeredSlack,
                      XAValue *value);
