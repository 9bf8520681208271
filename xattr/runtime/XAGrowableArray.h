// A run of plain elements in memory from malloc, grown by realloc as it fills and kept for reuse:
// clearing or truncating it keeps its room, so a loop that refills it allocates only when it
// needs more than ever before. Growth that cannot be had says so and leaves the array as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

// Room for at least needed elements of elementSize bytes in *elements (from malloc, or NULL),
// whose room is *capacity elements: at least doubled when it grows. False, with *elements and
// *capacity as they were, when the size is past what an object can be or memory cannot be had.
bool XAGrowElements(void **elements, size_t elementSize, size_t needed, size_t *capacity);

template <typename T> class XAGrowableArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved by realloc");

  public:
    XAGrowableArray() = default;
    ~XAGrowableArray() { std::free(elements_); }
    XAGrowableArray(const XAGrowableArray &) = delete;
    XAGrowableArray &operator=(const XAGrowableArray &) = delete;
    XAGrowableArray(XAGrowableArray &&other) noexcept
        : elements_(std::exchange(other.elements_, nullptr)),
          count_(std::exchange(other.count_, 0)), capacity_(std::exchange(other.capacity_, 0)) {}
    XAGrowableArray &operator=(XAGrowableArray &&other) noexcept {
        std::swap(elements_, other.elements_);
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }

    // Room for capacity elements in all; false when it cannot be had.
    [[nodiscard]] bool reserve(size_t capacity) {
        if (capacity <= capacity_) {
            return true;
        }
        void *elements = elements_;
        bool grown = XAGrowElements(&elements, sizeof(T), capacity, &capacity_);
        elements_ = static_cast<T *>(elements);
        return grown;
    }
    // Appends count elements copied from elements; false, with nothing appended, when memory
    // cannot be had.
    [[nodiscard]] bool append(const T *elements, size_t count) {
        if (count > SIZE_MAX - count_ || !reserve(count_ + count)) {
            return false;
        }
        if (count > 0) {
            std::memcpy(elements_ + count_, elements, count * sizeof(T));
        }
        count_ += count;
        return true;
    }
    [[nodiscard]] bool append(const T &element) { return append(&element, 1); }
    // Room for count more elements, counted in from now on and left for the caller to fill: a
    // pointer to the first of them, or NULL, with nothing added, when memory cannot be had.
    [[nodiscard]] T *extend(size_t count) {
        if (count > SIZE_MAX - count_ || !reserve(count_ + count)) {
            return nullptr;
        }
        T *added = elements_ + count_;
        count_ += count;
        return added;
    }

    // Keeps the first count elements (count at most count()); the room stays.
    void truncate(size_t count) { count_ = count < count_ ? count : count_; }
    void clear() { count_ = 0; }

    T *data() { return elements_; }
    const T *data() const { return elements_; }
    size_t count() const { return count_; }
    size_t capacity() const { return capacity_; }
    T &operator[](size_t index) { return elements_[index]; }
    const T &operator[](size_t index) const { return elements_[index]; }
    T &last() { return elements_[count_ - 1]; }

  private:
    T *elements_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};
