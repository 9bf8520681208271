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
