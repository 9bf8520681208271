#include "ReportArena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace {

// A few-kilobyte report fits the first block; later ones double up to 8 MiB, so that a large
// tree leaves at most that much unused and has few blocks to search.
constexpr size_t kFirstBlockSize = size_t{16} * 1024;
constexpr size_t kLargestBlockSize = size_t{8} * 1024 * 1024;

// A tree of a large report fills hundreds of megabytes. Blocks of several huge pages are
// offered to the kernel for them, so that it faults their memory in 2 MiB at a time rather
// than 4 KiB; where it declines, nothing changes.
constexpr size_t kHugePageSize = size_t{2} * 1024 * 1024;
constexpr size_t kPageSize = 4096;

void offerHugePages(char *begin, size_t size) {
    if (size < 2 * kHugePageSize) {
        return;
    }
    // madvise takes whole pages: those that lie inside the block.
    size_t lead = (kPageSize - reinterpret_cast<uintptr_t>(begin) % kPageSize) % kPageSize;
    madvise(begin + lead, (size - lead) & ~(kPageSize - 1), MADV_HUGEPAGE);
}

} // namespace

ReportArena::~ReportArena() {
    for (size_t i = 0; i < count_; ++i) {
        free(blocks_[i].begin);
    }
    free(blocks_);
}

bool ReportArena::grow(size_t size) {
    size_t blockSize = nextSize_ == 0 ? kFirstBlockSize : nextSize_;
    if (blockSize < size) {
        blockSize = size; // a text longer than a block gets one of its own
    }
    auto *begin = static_cast<char *>(malloc(blockSize));
    if (begin == nullptr) {
        return false;
    }
    offerHugePages(begin, blockSize);
    if (!keep(Block{begin, begin + blockSize})) {
        free(begin);
        return false;
    }
    next_ = begin;
    limit_ = begin + blockSize;
    if (nextSize_ < kLargestBlockSize) {
        nextSize_ = blockSize * 2 < kLargestBlockSize ? blockSize * 2 : kLargestBlockSize;
    }
    return true;
}

bool ReportArena::keep(Block block) {
    if (count_ == capacity_) {
        size_t capacity = capacity_ == 0 ? 8 : capacity_ * 2;
        auto *blocks = static_cast<Block *>(realloc(blocks_, capacity * sizeof(Block)));
        if (blocks == nullptr) {
            return false;
        }
        blocks_ = blocks;
        capacity_ = capacity;
    }
    size_t at = count_;
    auto address = reinterpret_cast<uintptr_t>(block.begin);
    while (at > 0 && reinterpret_cast<uintptr_t>(blocks_[at - 1].begin) > address) {
        --at;
    }
    memmove(blocks_ + at + 1, blocks_ + at, (count_ - at) * sizeof(Block));
    blocks_[at] = block;
    ++count_;
    return true;
}

bool ReportArena::owns(const void *p) const {
    auto address = reinterpret_cast<uintptr_t>(p);
    auto inside = [address](const Block &block) {
        return address >= reinterpret_cast<uintptr_t>(block.begin) &&
               address < reinterpret_cast<uintptr_t>(block.end);
    };
    if (count_ == 0) {
        return false;
    }
    if (lastFound_ < count_ && inside(blocks_[lastFound_])) {
        return true;
    }
    size_t low = 0;
    size_t high = count_;
    while (high - low > 1) {
        size_t middle = low + (high - low) / 2;
        if (reinterpret_cast<uintptr_t>(blocks_[middle].begin) <= address) {
            low = middle;
        } else {
            high = middle;
        }
    }
    if (!inside(blocks_[low])) {
        return false;
    }
    lastFound_ = low;
    return true;
}
