/*
 * Appends JSON to a lent buffer, placing commas and escapes itself. Each value first passes
 * through separate(), which decides on a comma from afterKey_, depth_ and the bit that filled_
 * holds for the current level. Bytes are escaped straight into the buffer and cut off again if
 * they prove malformed, which lets a member be rewritten in base64. Failures do not stop the
 * writing: they set failed_, which stays set until reset(), so a caller can check once at the end.
 */
#include "formats/XAJSONWriter.h"

#include <cstdio>
#include <cstring>

#include "runtime/XAHexDigits.h"
#include "runtime/XAUTF8.h"

// The most bytes that one input byte is written as: a control as \u00XX.
static constexpr size_t XAJSONEscapedBytesPerByte = 6;

// The levels of nesting tracked (one bit each); an object or array opened past them is a failure.
static constexpr unsigned XAJSONMaxDepth = 64;

// An empty input counts as a string, so an empty value is written as "" and not in base64.
bool XAJSONIsString(const uint8_t *bytes, size_t length) {
    size_t index = 0;
    while (index < length) {
        if (bytes[index] < 0x80) {
            ++index;
            continue;
        }
        CFIndex sequence =
            XAUTF8SequenceLength(bytes + index, static_cast<CFIndex>(length - index));
        if (sequence == 0) {
            return false;
        }
        index += static_cast<size_t>(sequence);
    }
    return true;
}

// Whether the ASCII byte is written as it is: printable, neither '"' nor '\'.
static bool XAJSONPlainASCII(uint8_t byte) {
    return byte >= 0x20 && byte != '"' && byte != '\\' && byte != 0x7F;
}

// Whether the code point of the well-formed sequence at bytes (sequence bytes long) is one a
// terminal may act on, written as \uXXXX: the C1 controls, U+2028-U+202E and U+2066-U+2069.
static bool XAJSONEscapedSequence(const uint8_t *bytes, CFIndex sequence, unsigned *codePoint) {
    // For U+0080 to U+009F the second byte equals the code point: C2 85 is U+0085.
    if (sequence == 2 && bytes[0] == 0xC2 && bytes[1] < 0xA0) {
        *codePoint = bytes[1];
        return true;
    }
    // The low six bits of the last two bytes complete the code point: E2 80 AE gives 0x2000 + 0 +
    // 0x2E = U+202E, and E2 81 A6 gives 0x2000 + 0x40 + 0x26 = U+2066.
    if (sequence == 3 && bytes[0] == 0xE2) {
        const bool separatorsAndEmbeddings =
            bytes[1] == 0x80 && bytes[2] >= 0xA8 && bytes[2] <= 0xAE;
        const bool isolates = bytes[1] == 0x81 && bytes[2] >= 0xA6 && bytes[2] <= 0xA9;
        if (separatorsAndEmbeddings || isolates) {
            *codePoint = 0x2000U | ((bytes[1] & 0x3FU) << 6) | (bytes[2] & 0x3FU);
            return true;
        }
    }
    return false;
}

// Writes \uXXXX for codePoint (below U+10000) at out; returns the end.
static char *XAJSONPutUnicodeEscape(char *out, unsigned codePoint) {
    *out++ = '\\';
    *out++ = 'u';
    *out++ = XAHexHigh(static_cast<uint8_t>(codePoint >> 8));
    *out++ = XAHexLow(static_cast<uint8_t>(codePoint >> 8));
    *out++ = XAHexHigh(static_cast<uint8_t>(codePoint));
    *out++ = XAHexLow(static_cast<uint8_t>(codePoint));
    return out;
}

// Writes the ASCII byte at out as JSON does; returns the end.
static char *XAJSONPutASCII(char *out, uint8_t byte) {
    if (XAJSONPlainASCII(byte)) {
        *out++ = static_cast<char>(byte);
    } else if (byte == '"' || byte == '\\') {
        *out++ = '\\';
        *out++ = static_cast<char>(byte);
    } else {
        out = XAJSONPutUnicodeEscape(out, byte);
    }
    return out;
}

bool XAJSONWriter::putEscaped(const uint8_t *bytes, size_t length) {
    const size_t start = out_->count();
    // Keeps the multiplication below from wrapping round to a reservation that is too small.
    if (length > SIZE_MAX / XAJSONEscapedBytesPerByte) {
        failed_ = true;
        return true;
    }
    // Room for the worst case is taken at once, so the loop writes through out without checking
    // capacity.
    char *out = out_->extend(length * XAJSONEscapedBytesPerByte);
    if (out == nullptr) {
        failed_ = true;
        // True although nothing was written: false means malformed, and would send bytesMember on
        // to base64. The failure is carried by failed_ alone.
        return true;
    }
    char *const begin = out;
    size_t index = 0;
    while (index < length) {
        const uint8_t byte = bytes[index];
        if (byte < 0x80) {
            out = XAJSONPutASCII(out, byte);
            ++index;
            continue;
        }
        CFIndex sequence =
            XAUTF8SequenceLength(bytes + index, static_cast<CFIndex>(length - index));
        if (sequence == 0) {
            out_->truncate(start);
            return false;
        }
        unsigned codePoint = 0;
        if (XAJSONEscapedSequence(bytes + index, sequence, &codePoint)) {
            out = XAJSONPutUnicodeEscape(out, codePoint);
        } else {
            std::memcpy(out, bytes + index, static_cast<size_t>(sequence));
            out += sequence;
        }
        index += static_cast<size_t>(sequence);
    }
    // Gives back the unused room: the three bytes a"b reserve 18 and keep 4.
    out_->truncate(start + static_cast<size_t>(out - begin));
    return true;
}

void XAJSONWriter::putByte(char byte) {
    if (!out_->append(byte)) {
        failed_ = true;
    }
}

void XAJSONWriter::putLiteral(const char *text) {
    if (!out_->append(text, std::strlen(text))) {
        failed_ = true;
    }
}

// In [1,2] the first number finds the level's bit clear and sets it; the second finds it set and
// writes the comma. Values at depth 0 get none.
void XAJSONWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ == 0) {
        return;
    }
    const uint64_t bit = uint64_t{1} << (depth_ - 1);
    if ((filled_ & bit) != 0) {
        putByte(',');
    }
    filled_ |= bit;
}

void XAJSONWriter::open(char bracket) {
    // Runs before depth_ grows, since the comma belongs to the enclosing level.
    separate();
    putByte(bracket);
    // A 65th level would need a shift by 64, which is undefined for a 64-bit word.
    if (depth_ == XAJSONMaxDepth) {
        failed_ = true;
        return;
    }
    ++depth_;
    // An earlier sibling at this depth may have left the bit set; without clearing it, [[1],[2]]
    // would come out as [[1],[,2]].
    filled_ &= ~(uint64_t{1} << (depth_ - 1));
}

void XAJSONWriter::close(char bracket) {
    putByte(bracket);
    if (depth_ > 0) {
        --depth_;
    }
}

void XAJSONWriter::beginObject() {
    open('{');
}
void XAJSONWriter::endObject() {
    close('}');
}
void XAJSONWriter::beginArray() {
    open('[');
}
void XAJSONWriter::endArray() {
    close(']');
}

void XAJSONWriter::putMemberName(const char *name, const char *suffix) {
    separate();
    putByte('"');
    putLiteral(name);
    putLiteral(suffix);
    putLiteral("\":");
    afterKey_ = true;
}

void XAJSONWriter::key(const char *name) {
    putMemberName(name, "");
}

void XAJSONWriter::string(const uint8_t *bytes, size_t length) {
    separate();
    putByte('"');
    if (!putEscaped(bytes, length)) {
        // putEscaped has removed its partial text, so an empty string is left and the output is
        // marked as failed.
        failed_ = true;
    }
    putByte('"');
}

void XAJSONWriter::number(uint64_t value) {
    // The largest 64-bit value has 20 digits, so it fits with its NUL.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    separate();
    putLiteral(digits);
}

void XAJSONWriter::null() {
    separate();
    putLiteral("null");
}

void XAJSONWriter::putDigits(XAValueEncoding encoding, const uint8_t *bytes, size_t length) {
    // Encoded a piece at a time: whole groups of three bytes for base64, but for the last piece.
    const bool hex = encoding == XAValueEncoding::Hex;
    char digits[4096];
    // Hex takes 2048 bytes a piece and base64 3072, each filling the 4096 digits exactly. As 3072
    // is a multiple of three, padding can only come at the very end.
    const size_t piece = hex ? sizeof digits / 2 : sizeof digits / 4 * 3;
    putByte('"');
    for (size_t at = 0; at < length; at += piece) {
        const size_t count = length - at < piece ? length - at : piece;
        const char *end = hex ? XAWriteHexDigits(bytes + at, count, digits)
                              : XAWriteBase64Digits(bytes + at, count, digits);
        if (!out_->append(digits, static_cast<size_t>(end - digits))) {
            failed_ = true;
        }
    }
    putByte('"');
}

void XAJSONWriter::bytesMember(const char *name, const uint8_t *bytes, size_t length) {
    const size_t start = out_->count();
    // Saved because putMemberName marks the level as filled; without restoring it, a first member
    // retried in base64 would begin with a stray comma.
    const uint64_t filled = filled_;
    putMemberName(name, "");
    // The value is written here without separate(), which would have cleared the flag; left set,
    // it would swallow the comma before the next member.
    afterKey_ = false;
    putByte('"');
    if (putEscaped(bytes, length)) {
        putByte('"');
        return;
    }
    out_->truncate(start);
    filled_ = filled;
    putMemberName(name, "_base64");
    afterKey_ = false;
    putDigits(XAValueEncoding::Base64, bytes, length);
}

void XAJSONWriter::encodedMember(const char *name, XAValueEncoding encoding, const uint8_t *bytes,
                                 size_t length) {
    if (encoding == XAValueEncoding::Text) {
        bytesMember(name, bytes, length);
        return;
    }
    putMemberName(name, encoding == XAValueEncoding::Hex ? "_hex" : "_base64");
    afterKey_ = false;
    putDigits(encoding, bytes, length);
}

// The buffer's contents stay; only the state goes, so containers left open by an abandoned text
// cannot affect the next one's commas.
void XAJSONWriter::reset() {
    filled_ = 0;
    depth_ = 0;
    afterKey_ = false;
    failed_ = false;
}
