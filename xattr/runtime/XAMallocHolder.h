// A holder of memory from malloc, calloc or getcwd (or XACopyUTF8String) that frees it on every
// path, as CFRef does for references.
#pragma once

#include <utility>

#include "runtime/CFBase.h"

class XAMallocHolder {
  public:
    XAMallocHolder() = default;
    explicit XAMallocHolder(void *bytes) : bytes_(bytes) {}
    ~XAMallocHolder();
    XAMallocHolder(const XAMallocHolder &) = delete;
    XAMallocHolder &operator=(const XAMallocHolder &) = delete;
    XAMallocHolder(XAMallocHolder &&other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)) {}
    XAMallocHolder &operator=(XAMallocHolder &&other) noexcept {
        std::swap(bytes_, other.bytes_);
        return *this;
    }

    template <typename T = char> T *get() const { return static_cast<T *>(bytes_); }
    explicit operator bool() const { return bytes_ != nullptr; }
    [[nodiscard]] void *leak() { return std::exchange(bytes_, nullptr); }

  private:
    void *bytes_ = nullptr;
};

// A data object in allocator that adopts the first length bytes that bytes holds: they are freed
// with it, and the holder is empty afterwards. NULL when memory fails; the bytes are then freed
// as well.
CFDataRef XADataCreateAdoptingBytes(CFAllocatorRef allocator, XAMallocHolder &bytes,
                                    CFIndex length);
