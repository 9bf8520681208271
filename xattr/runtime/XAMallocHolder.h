// A holder of memory from runtime/XAMemory.h or malloc (or XACopyUTF8String), or from an allocator
// named with it, that gives it back on every path, as CFRef does for references.
#pragma once

#include <utility>

#include "runtime/CFAllocator.h"

class XAMallocHolder {
  public:
    XAMallocHolder() = default;
    explicit XAMallocHolder(void *bytes, CFAllocatorRef allocator = kCFAllocatorMalloc)
        : bytes_(bytes), allocator_(allocator) {}
    ~XAMallocHolder();
    XAMallocHolder(const XAMallocHolder &) = delete;
    XAMallocHolder &operator=(const XAMallocHolder &) = delete;
    XAMallocHolder(XAMallocHolder &&other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), allocator_(other.allocator_) {}
    XAMallocHolder &operator=(XAMallocHolder &&other) noexcept {
        std::swap(bytes_, other.bytes_);
        std::swap(allocator_, other.allocator_);
        return *this;
    }

    template <typename T = char> T *get() const { return static_cast<T *>(bytes_); }
    explicit operator bool() const { return bytes_ != nullptr; }
    // The allocator the bytes go back to.
    CFAllocatorRef allocator() const { return allocator_; }
    [[nodiscard]] void *leak() { return std::exchange(bytes_, nullptr); }

  private:
    void *bytes_ = nullptr;
    CFAllocatorRef allocator_ = kCFAllocatorMalloc;
};

// A data object in allocator that adopts the first length bytes that bytes holds: they are freed
// with it (to the holder's allocator), and the holder is empty afterwards. NULL when memory
// fails; the bytes are then freed as well.
CFDataRef XADataCreateAdoptingBytes(CFAllocatorRef allocator, XAMallocHolder &bytes,
                                    CFIndex length);
