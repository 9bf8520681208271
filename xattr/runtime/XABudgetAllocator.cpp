// Small blocks are carved in turn from chunks, which go back to malloc only when the allocator
// goes or its last block is given back: the records of a job live until the job ends (or until
// memory runs short), so carving saves a malloc and a free for each of them. Larger blocks get a
// malloc of their own. Each block carries its size in a header in front of it, so that giving it
// back returns exactly what it took to the budget.
#include "runtime/XABudgetAllocator.h"

#include <cstddef>
#include <cstdlib>

#include "runtime/XAMemory.h"

namespace {

constexpr CFIndex kChunkSize = CFIndex{64} * 1024;
// Blocks above this (header included) get their own malloc, so a chunk wastes little at its end.
constexpr CFIndex kLargestCarved = kChunkSize / 4;
// Once the chunks hold this much, the records are many or large: later chunks take a huge page
// each, which they fill at once, with one page fault where small pages take five hundred (and
// the kernel's work for each of those faults is a good part of a run that keeps large values).
// A command with fewer records keeps its small chunks, so a huge page rounds up at most the
// memory of one that holds more than this.
constexpr CFIndex kHugeChunksAfter = CFIndex{1} * 1024 * 1024;
constexpr CFIndex kHugeChunkSize = static_cast<CFIndex>(XAMemoryHugePage);
// What the objects and buffers made in it need: a word, not malloc's two, so that the many
// small records of a run waste at most seven bytes each.
constexpr CFIndex kAlignment = alignof(void *);

// A chunk's link to the one carved before it; its blocks follow it.
struct alignas(kAlignment) XABudgetChunk {
    XABudgetChunk *previous;
    void *held; // what std::free takes back
};

struct XABudget {
    CFIndex budget;
    CFIndex inUse;
    CFIndex chunkBytes;    // of all chunks together
    XABudgetChunk *chunks; // the newest first
    char *next;            // where the next carved block starts
    char *end;             // the end of the newest chunk
};

// One word in front of each block: what the block counts against the budget (a multiple of the
// alignment), its lowest bit set for a block with a malloc of its own, not carved from a chunk.
struct XABudgetHeader {
    CFIndex word;
    CFIndex size() const { return word & ~CFIndex{1}; }
    bool isOwned() const { return (word & 1) != 0; }
};
static_assert(sizeof(XABudgetHeader) % kAlignment == 0);

constexpr CFIndex kHeaderSize = sizeof(XABudgetHeader);

CFIndex XARoundUp(CFIndex size) {
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}

// Room for taken bytes (a multiple of the alignment) at next, from a new chunk when the newest
// one has too little left.
char *XABudgetCarve(XABudget *budget, CFIndex taken) {
    if (budget->end - budget->next < taken) {
        const bool huge = budget->chunkBytes >= kHugeChunksAfter;
        const CFIndex size = huge ? kHugeChunkSize : kChunkSize;
        void *held = nullptr;
        void *memory = huge ? XAMemoryAllocateHugePages(static_cast<size_t>(size),
                                                        XAMemoryUse::Expendable, &held)
                            : XAMemoryAllocate(static_cast<size_t>(size), XAMemoryUse::Expendable);
        if (memory == nullptr) {
            return nullptr;
        }
        XABudgetChunk *chunk = static_cast<XABudgetChunk *>(memory);
        chunk->previous = budget->chunks;
        chunk->held = huge ? held : memory;
        budget->chunks = chunk;
        budget->chunkBytes += size;
        budget->next = reinterpret_cast<char *>(chunk + 1);
        budget->end = static_cast<char *>(memory) + size;
    }
    char *block = budget->next;
    budget->next += taken;
    return block;
}

void *XABudgetAllocate(CFIndex size, CFOptionFlags hint, void *info) {
    (void)hint;
    XABudget *budget = static_cast<XABudget *>(info);
    const CFIndex room = budget->budget - budget->inUse;
    // The first test keeps the rounding below from overflowing.
    if (size > room - kHeaderSize || XARoundUp(size + kHeaderSize) > room) {
        return nullptr;
    }
    const CFIndex taken = XARoundUp(size + kHeaderSize);
    const bool isOwned = taken > kLargestCarved;
    void *memory = isOwned ? XAMemoryAllocate(static_cast<size_t>(taken), XAMemoryUse::Expendable)
                           : XABudgetCarve(budget, taken);
    if (memory == nullptr) {
        return nullptr;
    }
    XABudgetHeader *header = static_cast<XABudgetHeader *>(memory);
    header->word = taken | (isOwned ? 1 : 0);
    budget->inUse += taken;
    return header + 1;
}

// The carved block at block, given back: the newest one makes room for the next.
void XABudgetGiveBackCarved(XABudget *budget, char *block) {
    const auto *header = reinterpret_cast<const XABudgetHeader *>(block);
    const bool inNewest =
        block >= reinterpret_cast<char *>(budget->chunks + 1) && block < budget->end;
    if (inNewest && block + header->size() == budget->next) {
        budget->next = block;
    }
}

// Gives every chunk back to malloc.
void XABudgetFreeChunks(XABudget *budget) {
    for (XABudgetChunk *chunk = budget->chunks; chunk != nullptr;) {
        XABudgetChunk *previous = chunk->previous;
        std::free(chunk->held);
        chunk = previous;
    }
    budget->chunkBytes = 0;
    budget->chunks = nullptr;
    budget->next = nullptr;
    budget->end = nullptr;
}

// A carved block's memory stays in its chunk, except that the newest block given back makes
// room for the next one, and the last block given back gives every chunk back (as all of an
// allocator's blocks are when memory runs short and its objects are released).
void XABudgetDeallocate(void *ptr, void *info) {
    XABudget *budget = static_cast<XABudget *>(info);
    XABudgetHeader *header = static_cast<XABudgetHeader *>(ptr) - 1;
    budget->inUse -= header->size();
    if (header->isOwned()) {
        std::free(header);
    } else {
        XABudgetGiveBackCarved(budget, reinterpret_cast<char *>(header));
    }
    if (budget->inUse == 0) {
        XABudgetFreeChunks(budget);
    }
}

// Every object made in the allocator holds a reference to it, so none is left to use a chunk.
void XABudgetRelease(const void *info) {
    XABudget *budget = static_cast<XABudget *>(const_cast<void *>(info));
    XABudgetFreeChunks(budget);
    std::free(budget);
}

} // namespace

CFAllocatorRef XABudgetAllocatorCreate(CFAllocatorRef allocator, CFIndex budget) {
    XABudget *info = static_cast<XABudget *>(XAMemoryAllocate(sizeof(XABudget)));
    if (info == nullptr) {
        return nullptr;
    }
    *info = {budget < 0 ? 0 : budget, 0, 0, nullptr, nullptr, nullptr};
    CFAllocatorContext context = {};
    context.info = info;
    context.release = XABudgetRelease;
    context.allocate = XABudgetAllocate;
    context.deallocate = XABudgetDeallocate;
    CFAllocatorRef created = CFAllocatorCreate(allocator, &context);
    if (created == nullptr) {
        std::free(info);
    }
    return created;
}

CFIndex XABudgetAllocatorGetBytesInUse(CFAllocatorRef budgetAllocator) {
    CFAllocatorContext context;
    CFAllocatorGetContext(budgetAllocator, &context);
    if (context.allocate != XABudgetAllocate) {
        return 0;
    }
    return static_cast<const XABudget *>(context.info)->inUse;
}
