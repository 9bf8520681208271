// Lines of a stream, one at a time, in a buffer that never grows past the longest line allowed:
// a longer line is passed over (and said to be too long), and reading goes on at the next one.
// Memory follows the longest line, never the size of the stream.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/XAOutcome.h"
#include "runtime/XAMallocHolder.h"

// One line, without its newline.
struct XALine {
    char *bytes = nullptr; // length bytes, then a NUL; the reader's, until the next call
    size_t length = 0;
    long number = 0;      // counted from 1
    bool tooLong = false; // longer than the limit: bytes holds only its first head bytes
    static constexpr size_t kHeadLength = 16;
};

class XALineReader {
  public:
    struct Limits {
        size_t lineLimit = 1 << 20;     // the longest line taken, in bytes without the newline
        size_t firstCapacity = 1 << 16; // the buffer's first size; it doubles up to the limit
    };

    // Reads descriptor (which the caller closes) from where it stands.
    XALineReader(int descriptor, Limits limits);
    // Reads the length bytes at bytes (which must outlive the reader), at most piece bytes at a
    // time, as a pipe may give them.
    XALineReader(const uint8_t *bytes, size_t length, size_t piece, Limits limits);
    XALineReader(const XALineReader &) = delete;
    XALineReader &operator=(const XALineReader &) = delete;

    // The next line: Done with *line; Absent at the end; Failed with the read's errno or
    // OutOfMemory, after which the reader gives no more lines.
    XAOutcome next(XALine *line);

  private:
    // Reads more bytes after the unread ones, making room first; at the end of the stream (or
    // on a failure, which it returns) atEnd_ is set.
    XAOutcome refill();
    // Fills into with at most room bytes: *count of them, 0 at the end; or the read's refusal.
    XAOutcome fill(char *into, size_t room, size_t *count);
    XAOutcome makeRoom();
    // What is left when the stream has ended: the last line without its newline, if any.
    XAOutcome finish(XALine *line);
    void giveLine(XALine *line, size_t end);
    void giveTooLong(XALine *line);

    int descriptor_ = -1;
    const uint8_t *source_ = nullptr;
    size_t sourceLeft_ = 0;
    size_t piece_ = 0; // never 0: SIZE_MAX when the bytes come at once
    Limits limits_;

    XAMallocHolder buffer_;
    size_t capacity_ = 0;
    size_t start_ = 0; // the unread bytes are [start_, end_)
    size_t end_ = 0;
    size_t scanned_ = 0; // bytes from start_ known to hold no newline
    long number_ = 0;
    bool atEnd_ = false;
    bool stopped_ = false;
    // Passing over a line that is too long; its first bytes are kept in head_.
    bool skipping_ = false;
    char head_[XALine::kHeadLength + 1] = {};
    size_t headLength_ = 0;
};
