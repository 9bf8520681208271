#include "formats/XATextBuffer.h"

#include <algorithm>
#include <cstring>

void XATextBuffer::put(const char *bytes, size_t length) {
    while (length > 0) {
        if (used_ == sizeof buffer_) {
            drain();
        }
        size_t room = std::min(length, sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, bytes, room);
        used_ += room;
        bytes += room;
        length -= room;
    }
}

void XATextBuffer::putEncoded(XAValueEncoding encoding, const uint8_t *bytes, size_t count) {
    if (encoding == XAValueEncoding::Text) {
        put(reinterpret_cast<const char *>(bytes), count);
        return;
    }
    put(XAValueEncodingPrefix(encoding), 2);
    bool hex = encoding == XAValueEncoding::Hex;
    // Pieces of input whose digits fit the buffer; for base64 a multiple of 3 bytes, so that
    // padding comes only at the very end.
    const size_t piece = hex ? sizeof buffer_ / 2 : sizeof buffer_ / 4 * 3;
    while (count > 0) {
        size_t take = std::min(count, piece);
        size_t digits = hex ? XAHexDigitsLength(take) : XABase64DigitsLength(take);
        if (sizeof buffer_ - used_ < digits) {
            drain();
        }
        if (sizeof buffer_ - used_ < digits) {
            take = hex ? (sizeof buffer_ - used_) / 2 : (sizeof buffer_ - used_) / 4 * 3;
        }
        char *end = hex ? XAWriteHexDigits(bytes, take, buffer_ + used_)
                        : XAWriteBase64Digits(bytes, take, buffer_ + used_);
        used_ = static_cast<size_t>(end - buffer_);
        bytes += take;
        count -= take;
    }
}

void XATextBuffer::flush() {
    if (used_ > 0) {
        sink_.write(sink_.context, buffer_, used_);
        used_ = 0;
    }
}

void XATextBuffer::drain() {
    // Back over the continuation bytes at the end (at most three) to the lead byte they follow;
    // if that sequence is not complete yet, it waits for the next piece.
    size_t lead = used_;
    size_t continuations = 0;
    while (lead > 0 && continuations < 3 &&
           (static_cast<uint8_t>(buffer_[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuations;
    }
    size_t cut = used_;
    if (lead > 0) {
        auto byte = static_cast<uint8_t>(buffer_[lead - 1]);
        size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (needed > continuations + 1) {
            cut = lead - 1;
        }
    }
    sink_.write(sink_.context, buffer_, cut);
    std::memmove(buffer_, buffer_ + cut, used_ - cut);
    used_ -= cut;
}
