// A holder that carries one reference to its release, so that no early return leaks.
//
// Two named ways in and no implicit one: adopt() takes over a reference already owned (the
// result of a Create or Copy function); retain() adds one to a borrowed object (a Get result).
// Copying retains, moving steals, get() lends, and leak() hands the reference out, for our own
// Create functions.
#pragma once

#include <utility>

#include "runtime/CFBase.h"

template <typename T> class CFRef {
  public:
    CFRef() = default;
    ~CFRef() { reset(); }

    [[nodiscard]] static CFRef adopt(T object) { return CFRef(object); }
    [[nodiscard]] static CFRef retain(T object) {
        if (object != nullptr) {
            CFRetain(object);
        }
        return CFRef(object);
    }

    CFRef(const CFRef &other) : object_(other.object_) {
        if (object_ != nullptr) {
            CFRetain(object_);
        }
    }
    CFRef(CFRef &&other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    CFRef &operator=(CFRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    T get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    [[nodiscard]] T leak() { return std::exchange(object_, nullptr); }
    void reset() {
        if (object_ != nullptr) {
            CFRelease(std::exchange(object_, nullptr));
        }
    }

  private:
    explicit CFRef(T object) : object_(object) {}
    T object_ = nullptr;
};

// A malloc'd buffer freed on every path (the byte strings of XACopyUTF8String, value buffers).
class XAMallocBuffer {
  public:
    XAMallocBuffer() = default;
    explicit XAMallocBuffer(void *bytes) : bytes_(bytes) {}
    ~XAMallocBuffer();
    XAMallocBuffer(const XAMallocBuffer &) = delete;
    XAMallocBuffer &operator=(const XAMallocBuffer &) = delete;
    XAMallocBuffer(XAMallocBuffer &&other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)) {}
    XAMallocBuffer &operator=(XAMallocBuffer &&other) noexcept {
        std::swap(bytes_, other.bytes_);
        return *this;
    }

    template <typename T = char> T *get() const { return static_cast<T *>(bytes_); }
    explicit operator bool() const { return bytes_ != nullptr; }
    [[nodiscard]] void *leak() { return std::exchange(bytes_, nullptr); }

  private:
    void *bytes_ = nullptr;
};
