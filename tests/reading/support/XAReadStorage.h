// The places where a read may put what it reads, for tests that run the same rows on each: a
// block of the read's own, the target's reused buffers after a size query (the reads of a named
// file's run), and room that the caller gives (a snapshot's record). Every block is exactly as
// large as the read asked, so the sanitizers see a byte written past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/XATarget.h"
#include "reading/XAAttributeReading.h"
#include "runtime/XAReusedBuffers.h"

namespace xatest {

enum class Storage { OwnBlock, SizeFirstBuffers, CallersRoom };

inline std::string StorageName(Storage storage) {
    switch (storage) {
    case Storage::OwnBlock:
        return "OwnBlock";
    case Storage::SizeFirstBuffers:
        return "SizeFirstBuffers";
    case Storage::CallersRoom:
        break;
    }
    return "CallersRoom";
}

// What one storage hands the reads made through it, kept while what they read is looked at.
class ReadStorage {
  public:
    explicit ReadStorage(Storage storage) : storage_(storage) {}
    ReadStorage(const ReadStorage &) = delete;
    ReadStorage &operator=(const ReadStorage &) = delete;

    // The target to read base through.
    XATarget target(const XATarget &base) {
        return storage_ == Storage::SizeFirstBuffers
                   ? base.readingInto(&buffers_, XAReadOrder::SizeFirst)
                   : base;
    }
    // A value to read into.
    void prepare(XAValue *value) {
        if (storage_ == Storage::CallersRoom) {
            value->room = {Give, this};
        }
    }
    // The capacities that the caller's room was asked for, in turn.
    const std::vector<size_t> &capacities() const { return capacities_; }
    const XAReusedBuffers &buffers() const { return buffers_; }

  private:
    // Each try's room replaces the one before, as a snapshot's record does. Its bytes are not
    // zero, so that a byte the read should have cleared shows.
    static uint8_t *Give(void *info, size_t capacity) {
        auto *storage = static_cast<ReadStorage *>(info);
        storage->room_.reset(new uint8_t[capacity]);
        std::memset(storage->room_.get(), 0xA5, capacity);
        storage->capacities_.push_back(capacity);
        return storage->room_.get();
    }

    Storage storage_;
    XAReusedBuffers buffers_;
    std::unique_ptr<uint8_t[]> room_;
    std::vector<size_t> capacities_;
};

} // namespace xatest
