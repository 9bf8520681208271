// A small buffer between the writers of values and dumps and wherever their text goes: text is
// gathered into pieces of a few KiB and handed to a sink, each piece cut between two UTF-8
// sequences, so that a sink that escapes text for a terminal sees every character whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/XAValueEncoding.h"

// Where text goes: write is called with context and a piece of it (no NUL among the bytes, unless
// the text given had one).
struct XATextSink {
    void (*write)(void *context, const char *bytes, size_t length);
    void *context;
};

class XATextBuffer {
  public:
    explicit XATextBuffer(XATextSink sink) : sink_(sink) {}
    ~XATextBuffer() { flush(); }
    XATextBuffer(const XATextBuffer &) = delete;
    XATextBuffer &operator=(const XATextBuffer &) = delete;

    void put(const char *bytes, size_t length);
    void put(char byte) {
        if (used_ == sizeof buffer_) {
            drain();
        }
        buffer_[used_++] = byte;
    }
    // The encoded form of count bytes, its prefix first ("0x" or "0s"); Text puts them as they
    // are.
    void putEncoded(XAValueEncoding encoding, const uint8_t *bytes, size_t count);
    // Hands everything gathered to the sink.
    void flush();

  private:
    // Makes room: hands the sink all but a UTF-8 sequence cut short at the end, which stays.
    void drain();

    XATextSink sink_;
    size_t used_ = 0;
    char buffer_[4096] = {};
};
