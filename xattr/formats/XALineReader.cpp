/*
 * Cuts a byte stream, read from a descriptor or copied from memory, into lines numbered from 1.
 * next() searches the buffered bytes for a newline and, finding none, has refill() make room and
 * fetch more, until giveLine() or giveTooLong() can fill the caller's XALine or finish() settles
 * what is left at the end. The offsets start_, end_ and scanned_ carry the state from call to
 * call. A line's bytes lie in the reader's own buffers, which later calls move or overwrite, so a
 * caller must be done with one line before asking for the next.
 */
#include "formats/XALineReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/XAPlatformFiles.h"
#include "runtime/XAMemory.h"

namespace {

// The buffer holds the longest line, its newline, and one byte that is never read into, so that
// a last line without a newline still has room for its NUL.
size_t MaximumCapacity(const XALineReader::Limits &limits) {
    return limits.lineLimit + 2;
}

} // namespace

XALineReader::XALineReader(int descriptor, Limits limits)
    : descriptor_(descriptor), limits_(limits) {}

XALineReader::XALineReader(const uint8_t *bytes, size_t length, size_t piece, Limits limits)
    : source_(bytes), sourceLeft_(length), piece_(piece > 0 ? piece : SIZE_MAX), limits_(limits) {}

XAOutcome XALineReader::next(XALine *line) {
    for (;;) {
        // Only the bytes that arrived since the last look are searched.
        const size_t unread = end_ - start_;
        if (scanned_ < unread) {
            char *buffer = buffer_.get();
            const void *found = std::memchr(buffer + start_ + scanned_, '\n', unread - scanned_);
            if (found != nullptr) {
                const auto newline = static_cast<size_t>(static_cast<const char *>(found) - buffer);
                if (skipping_) {
                    start_ = newline + 1;
                    giveTooLong(line);
                } else {
                    giveLine(line, newline);
                }
                return XAOutcome::Done();
            }
            // Counted from start_, so the mark stays right when makeRoom() moves the unread bytes
            // to the front.
            scanned_ = unread;
        }
        // Tested after the search, so lines already buffered are handed out before the end is
        // reported.
        if (atEnd_) {
            return finish(line);
        }
        XAOutcome outcome = refill();
        if (!outcome.done()) {
            return outcome;
        }
    }
}

XAOutcome XALineReader::refill() {
    XAOutcome room = makeRoom();
    if (!room.done()) {
        stopped_ = atEnd_ = true;
        return room;
    }
    size_t count = 0;
    // makeRoom() leaves room for one byte at least; a room of 0 would give a count of 0, which is
    // taken for the end of the stream.
    const XAOutcome filled = fill(buffer_.get() + end_, capacity_ - 1 - end_, &count);
    if (!filled.done() || count == 0) {
        atEnd_ = true;
        stopped_ = !filled.done();
        return filled.done() ? filled : XAOutcome::Failed(filled.error);
    }
    end_ += count;
    return XAOutcome::Done();
}

XAOutcome XALineReader::fill(char *into, size_t room, size_t *count) {
    if (descriptor_ >= 0) {
        return XAPlatformRead(descriptor_, into, room, count);
    }
    size_t take = std::min(std::min(room, sourceLeft_), piece_);
    if (take > 0) {
        std::memcpy(into, source_, take);
        source_ += take;
        sourceLeft_ -= take;
    }
    *count = take;
    return XAOutcome::Done();
}

XAOutcome XALineReader::finish(XALine *line) {
    // After a newline at the very end nothing is left, so "a\nb\n" gives two lines and no empty
    // third. A line being skipped is still owed to the caller even when no bytes remain.
    if (stopped_ || (start_ == end_ && !skipping_)) {
        return XAOutcome::Absent();
    }
    if (skipping_) {
        start_ = end_;
        giveTooLong(line);
    } else {
        giveLine(line, end_);
    }
    return XAOutcome::Done();
}

XAOutcome XALineReader::makeRoom() {
    const size_t maximum = MaximumCapacity(limits_);
    if (!buffer_) {
        capacity_ = std::clamp<size_t>(limits_.firstCapacity, 2, maximum);
        buffer_ = XAMallocHolder(XAMemoryAllocate(capacity_));
        if (!buffer_) {
            return XAOutcome::OutOfMemory();
        }
    }
    if (skipping_) {
        // The line being passed over keeps nothing but its head.
        start_ = end_ = scanned_ = 0;
    }
    if (end_ < capacity_ - 1) {
        return XAOutcome::Done();
    }
    // The unread bytes move to the front only when the end is reached, so a line is moved at
    // most once for each time the buffer fills.
    if (start_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
        return XAOutcome::Done();
    }
    // Full, and no newline in it.
    if (capacity_ < maximum) {
        // With the default limits the sizes run 65536, 131072, 262144, 524288, 1048576 and then
        // 1048578, where the maximum cuts the doubling short.
        size_t grown = std::min(capacity_ * 2, maximum);
        void *bytes = XAMemoryReallocate(buffer_.get(), grown);
        if (bytes == nullptr) {
            return XAOutcome::OutOfMemory();
        }
        static_cast<void>(buffer_.leak());
        buffer_ = XAMallocHolder(bytes);
        capacity_ = grown;
        return XAOutcome::Done();
    }
    // The buffer now holds lineLimit + 1 bytes of one line, one more than allowed. With a limit of
    // 4 the capacity is 6, and five bytes without a newline lead here.
    skipping_ = true;
    headLength_ = std::min(end_, XALine::kHeadLength);
    std::memcpy(head_, buffer_.get(), headLength_);
    start_ = end_ = scanned_ = 0;
    return XAOutcome::Done();
}

void XALineReader::giveLine(XALine *line, size_t end) {
    char *buffer = buffer_.get();
    *line = XALine{};
    line->number = ++number_;
    line->length = end - start_;
    if (line->length > limits_.lineLimit) {
        headLength_ = std::min(line->length, XALine::kHeadLength);
        std::memcpy(head_, buffer + start_, headLength_);
        head_[headLength_] = '\0';
        line->bytes = head_;
        line->length = headLength_;
        line->tooLong = true;
    } else {
        buffer[end] = '\0';
        line->bytes = buffer + start_;
    }
    // A last line without a newline ends at end_ itself; a start_ one past that would make end_ -
    // start_ wrap around.
    start_ = std::min(end + 1, end_);
    scanned_ = 0;
}

void XALineReader::giveTooLong(XALine *line) {
    *line = XALine{};
    // A skipped line takes a number too, so later numbers still match the stream.
    line->number = ++number_;
    head_[headLength_] = '\0';
    line->bytes = head_;
    line->length = headLength_;
    line->tooLong = true;
    skipping_ = false;
    scanned_ = 0;
}
