/*
 * Splits a descriptor or a block of memory into numbered lines while holding a bounded amount of
 * it. Each call of next searches the buffered bytes for a newline, and only when there is none
 * does it make room and fill again. A line over the limit comes back as its first bytes with
 * tooLong set, and the rest of it is dropped as it arrives. The bytes handed out lie in the
 * reader's own storage, so they must be used before the next call, which may overwrite, move or
 * free them.
 */
#include "operations/XALineReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The buffer holds the longest line, its newline, and one byte that is never read into, so that
// a last line without a newline still has room for its NUL.
size_t MaximumCapacity(const XALineReader::Limits &limits) {
    // With a lineLimit of 4 the capacity is 6, of which 5 bytes may be read into: "abcd" and its
    // newline fit, while five bytes without a newline prove the line too long.
    return limits.lineLimit + 2;
}

} // namespace

XALineReader::XALineReader(int descriptor, Limits limits)
    : descriptor_(descriptor), limits_(limits) {}

XALineReader::XALineReader(const uint8_t *bytes, size_t length, size_t piece, Limits limits)
    : source_(bytes), sourceLeft_(length), piece_(piece), limits_(limits) {}

XAOutcome XALineReader::next(XALine *line) {
    // A failure is returned once; later calls answer as at the end of input, so the caller has to
    // note it when it comes.
    if (stopped_) {
        return XAOutcome::Absent();
    }
    for (;;) {
        char *buffer = buffer_.get();
        if (skipping_ && start_ < end_) {
            const void *newline = std::memchr(buffer + start_, '\n', end_ - start_);
            if (newline != nullptr) {
                start_ = static_cast<size_t>(static_cast<const char *>(newline) - buffer) + 1;
                giveTooLong(line);
                return XAOutcome::Done();
            }
            start_ = end_ = 0;
        } else if (!skipping_ && scanned_ < end_ - start_) {
            // Only the bytes that arrived since the last look are searched.
            const char *from = buffer + start_ + scanned_;
            const void *newline = std::memchr(from, '\n', end_ - start_ - scanned_);
            if (newline != nullptr) {
                giveLine(line, static_cast<size_t>(static_cast<const char *>(newline) - buffer));
                return XAOutcome::Done();
            }
            // Counted from start_, so it stays right when makeRoom moves the bytes or enlarges the
            // buffer.
            scanned_ = end_ - start_;
        }
        if (atEnd_) {
            if (skipping_) {
                giveTooLong(line);
                return XAOutcome::Done();
            }
            // A last line without a newline is still given, but input that ends in a newline
            // yields no empty line after it.
            if (start_ < end_) {
                giveLine(line, end_);
                return XAOutcome::Done();
            }
            return XAOutcome::Absent();
        }
        XAOutcome room = makeRoom();
        if (!room.done()) {
            stopped_ = true;
            return room;
        }
        ssize_t count = fill(buffer_.get() + end_, capacity_ - 1 - end_);
        if (count < 0) {
            stopped_ = true;
            return XAOutcome::Failed(errno);
        }
        // makeRoom has left at least one byte free, so a count of zero means the end and not a
        // full buffer.
        atEnd_ = count == 0;
        end_ += static_cast<size_t>(count);
    }
}

ssize_t XALineReader::fill(char *into, size_t room) {
    if (descriptor_ < 0) {
        size_t take = std::min(room, sourceLeft_);
        // A piece of 0 sets no bound on how much one call copies.
        if (piece_ > 0) {
            take = std::min(take, piece_);
        }
        if (take > 0) {
            std::memcpy(into, source_, take);
            source_ += take;
            sourceLeft_ -= take;
        }
        return static_cast<ssize_t>(take);
    }
    for (;;) {
        ssize_t count = read(descriptor_, into, room);
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

XAOutcome XALineReader::makeRoom() {
    const size_t maximum = MaximumCapacity(limits_);
    if (!buffer_) {
        capacity_ = std::clamp<size_t>(limits_.firstCapacity, 2, maximum);
        buffer_ = XAMallocHolder(std::malloc(capacity_));
        if (!buffer_) {
            return XAOutcome::OutOfMemory();
        }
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
        size_t grown = std::min(capacity_ * 2, maximum);
        void *bytes = std::realloc(buffer_.get(), grown);
        if (bytes == nullptr) {
            return XAOutcome::OutOfMemory();
        }
        // realloc has already disposed of the old block, so the holder must let go of it or it
        // would be freed twice. When realloc fails, the holder still owns the old block.
        static_cast<void>(buffer_.leak());
        buffer_ = XAMallocHolder(bytes);
        capacity_ = grown;
        return XAOutcome::Done();
    }
    skipping_ = true;
    // start_ is 0 here, so the buffer opens with the line's own beginning, which must be saved
    // before the bytes are dropped.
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
        // The NUL replaces the newline or takes the spare byte. A line may hold NULs of its own,
        // so its length is what counts.
        buffer[end] = '\0';
        line->bytes = buffer + start_;
    }
    // At the end of input end equals end_, and the position after it would lie beyond the bytes
    // read.
    start_ = std::min(end + 1, end_);
    scanned_ = 0;
}

void XALineReader::giveTooLong(XALine *line) {
    *line = XALine{};
    line->number = ++number_;
    head_[headLength_] = '\0';
    line->bytes = head_;
    line->length = headLength_;
    line->tooLong = true;
    skipping_ = false;
    scanned_ = 0;
}
