// The one place the program's own memory comes from: the object layer's allocators and the
// program's buffers. What it hands out is malloc's, and std::free gives it back.
//
// Memory goes to what the user asked for first. Expendable memory (the snapshots of the file
// entries, which nothing reads) never calls for relief when it cannot be had. When any other
// allocation fails, the relief set below is called (the first time only) to give back the
// expendable memory held so far, expendable memory is refused from then on, and the allocation
// is tried once again before it fails.
#pragma once

#include <cstddef>

enum class XAMemoryUse {
    Needed,     // what the user asked for, and all the program needs for it
    Expendable, // what may be dropped without a visible change
};

// size bytes (at least 1), or NULL when they cannot be had.
void *XAMemoryAllocate(size_t size, XAMemoryUse use = XAMemoryUse::Needed);
// count elements of size bytes, cleared; NULL when they cannot be had.
void *XAMemoryAllocateCleared(size_t count, size_t size);
// memory (NULL, or from here) moved to size bytes (at least 1); NULL, memory left as it was,
// when they cannot be had.
void *XAMemoryReallocate(void *memory, size_t size);
// The size of a huge page of the system's (2 MiB).
constexpr size_t XAMemoryHugePage = size_t{2} * 1024 * 1024;
// size bytes (a multiple of XAMemoryHugePage) that begin on a huge page, advised to be backed by
// huge pages where the system has them: memory that is filled at once then costs one page fault
// for each huge page instead of one for every small one. *held gets what std::free takes back
// (it holds a huge page more than size, never touched). NULL when they cannot be had.
void *XAMemoryAllocateHugePages(size_t size, XAMemoryUse use, void **held);

// What gives the expendable memory back: relieve(info) (not NULL), called at most once and
// giving back only, as memory needed elsewhere has just failed. Setting it begins a new
// account, where expendable memory is had again; clearing it (with the same info) ends that
// account. Outside an account a failed allocation is still tried once again, and expendable
// memory is never refused.
void XAMemorySetRelief(void (*relieve)(void *info), void *info);
void XAMemoryClearRelief(void *info);
// Whether expendable memory is refused now: needed memory ran short in this account.
bool XAMemoryRefusesExpendable();
