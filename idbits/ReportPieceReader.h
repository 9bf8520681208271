// The lines of a saved report in the pieces that fgets with a 256-byte buffer reads (at most
// 255 bytes, up to and including a newline), cut from large reads of the stream.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

class ReportPieceReader {
  public:
    static constexpr size_t kPieceSize = 255;

    explicit ReportPieceReader(FILE *stream) : stream_(stream) {}
    ReportPieceReader(const ReportPieceReader &) = delete;
    ReportPieceReader &operator=(const ReportPieceReader &) = delete;

    // The next piece, its bytes as read (any NUL among them included), valid until the next
    // call; false at the end of the stream or at a failed read. As with fgets, a piece cut
    // short by a failed read is no piece, unless the read only would have waited (EAGAIN).
    bool next(const char **piece, size_t *length) {
        // Most pieces are a line found whole in the block; the rest is left to nextSlowly.
        const char *start = buffer_ + begin_;
        size_t available = end_ - begin_;
        const auto *newline = static_cast<const char *>(
            memchr(start, '\n', available < kPieceSize ? available : kPieceSize));
        if (newline == nullptr) {
            return nextSlowly(piece, length);
        }
        *piece = start;
        *length = static_cast<size_t>(newline - start) + 1;
        begin_ += *length;
        return true;
    }

    // Why the read that ended the stream failed (its errno), or 0 when none did.
    int error() const { return error_; }

  private:
    bool nextSlowly(const char **piece, size_t *length);
    void refill();

    FILE *stream_;
    char buffer_[32 * 1024] = {};
    size_t begin_ = 0; // what has not been handed out yet: buffer_[begin_, end_)
    size_t end_ = 0;
    bool ended_ = false; // the stream gave all it will give
    int error_ = 0;
};
