/*
 * Cuts the pieces that next() finds no newline for: nextSlowly alternates between looking for a
 * piece in the unread bytes and calling refill, until it has one or the stream has ended.
 */
#include "ReportPieceReader.h"

#include <cerrno>
#include <cstring>

bool ReportPieceReader::nextSlowly(const char **piece, size_t *length) {
    for (;;) {
        size_t available = end_ - begin_;
        size_t span = available < kPieceSize ? available : kPieceSize;
        const char *start = buffer_ + begin_;
        const auto *newline = static_cast<const char *>(memchr(start, '\n', span));
        // 300 final bytes without a newline come out as 255, then as 45 through this case.
        bool lastPiece = ended_ && available > 0 && (error_ == 0 || error_ == EAGAIN);
        if (newline != nullptr || available >= kPieceSize || lastPiece) {
            size_t taken = newline != nullptr ? static_cast<size_t>(newline - start) + 1 : span;
            *piece = start;
            *length = taken;
            begin_ += taken;
            return true;
        }
        if (ended_) {
            begin_ = end_;
            return false;
        }
        refill();
    }
}

void ReportPieceReader::refill() {
    // Called with fewer than 255 unread bytes, so room is never zero; the move may overwrite the
    // piece handed out before.
    memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    size_t room = sizeof buffer_ - end_;
    errno = 0;
    size_t got = fread(buffer_ + end_, 1, room, stream_);
    end_ += got;
    // fread comes back short only at the end of the stream or at a failed read.
    if (got < room) {
        ended_ = true;
        if (ferror(stream_) != 0) {
            error_ = errno != 0 ? errno : EIO;
        }
    }
}
