// The memory of one parsed report tree: its nodes and texts are carved out of a few large
// blocks, given back all at once when the tree is freed.
#pragma once

#include <cstddef>

class ReportArena {
  public:
    ReportArena() = default;
    ReportArena(const ReportArena &) = delete;
    ReportArena &operator=(const ReportArena &) = delete;
    ~ReportArena();

    // size bytes aligned for a node, or null when the memory cannot be had. They stay until
    // the arena goes.
    void *allocate(size_t size) {
        // Nodes hold nothing stricter than a pointer.
        size_t rounded = (size + alignof(void *) - 1) & ~(alignof(void *) - 1);
        if (rounded < size || (static_cast<size_t>(limit_ - next_) < rounded && !grow(rounded))) {
            return nullptr;
        }
        void *room = next_;
        next_ += rounded;
        return room;
    }

    // True when p points into memory that allocate handed out.
    bool owns(const void *p) const;

  private:
    struct Block {
        char *begin;
        char *end;
    };

    bool grow(size_t size);
    bool keep(Block block);

    Block *blocks_ = nullptr; // sorted by address, so that owns can search them
    size_t count_ = 0;
    size_t capacity_ = 0;
    char *next_ = nullptr; // the free room of the newest block
    char *limit_ = nullptr;
    size_t nextSize_ = 0;
    mutable size_t lastFound_ = 0; // most lookups fall in the block of the one before
};
