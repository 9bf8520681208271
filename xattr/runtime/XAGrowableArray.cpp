// The one growth step of every growable array, untyped so that it is written once.
#include "runtime/XAGrowableArray.h"

#include <cstdint>

#include "runtime/XAMemory.h"

bool XAGrowElements(void **elements, size_t elementSize, size_t needed, size_t *capacity) {
    // Doubling keeps appends cheap over time; a first growth gets 64 bytes' worth at once.
    size_t least = elementSize < 64 ? 64 / elementSize : 1;
    size_t room = *capacity < least ? least : *capacity;
    while (room < needed) {
        room = room > SIZE_MAX / 2 ? needed : room * 2;
    }
    // No object may be larger than the difference of two pointers can say.
    if (room > PTRDIFF_MAX / elementSize) {
        return false;
    }
    void *grown = XAMemoryReallocate(*elements, room * elementSize);
    if (grown == nullptr) {
        return false;
    }
    *elements = grown;
    *capacity = room;
    return true;
}
