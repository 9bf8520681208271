#include "formats/XADumpText.h"

#include <cstring>

#include "runtime/XAUTF8.h"

namespace {

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// The bytes of a field written as escapes: bit 1 for paths and names, bit 2 for names only.
struct EscapeTable {
    uint8_t bits[256];
};

constexpr EscapeTable MakeEscapeTable() {
    EscapeTable table{};
    for (int byte = 0; byte < 0x20; ++byte) {
        table.bits[byte] = 3;
    }
    table.bits[0x7F] = 3;
    table.bits[static_cast<uint8_t>('\\')] = 3;
    table.bits[static_cast<uint8_t>('=')] = 2;
    return table;
}

constexpr EscapeTable kEscapes = MakeEscapeTable();

void PutOctalEscape(XATextBuffer &out, uint8_t byte) {
    const char escape[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                            static_cast<char>('0' + ((byte >> 3) & 7)),
                            static_cast<char>('0' + (byte & 7))};
    out.put(escape, sizeof escape);
}

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHigh = 0x8080808080808080u;

// The high bit of each byte of word that is below 0x20 (and maybe of some after it); none when
// no byte is.
uint64_t BytesBelow0x20(uint64_t word) {
    return (word - 0x20 * kOnes) & ~word & kHigh;
}

// Likewise for the bytes equal to byte.
uint64_t BytesEqualTo(uint64_t word, uint8_t byte) {
    uint64_t differences = word ^ (byte * kOnes);
    return (differences - kOnes) & ~differences & kHigh;
}

// Whether a machine word holds a byte below 0x20, DEL or a byte of 0x80 or above: the bytes that
// the scan of a text value must look at one by one.
bool WordNeedsLook(uint64_t word) {
    return (BytesBelow0x20(word) | BytesEqualTo(word, 0x7F) | (word & kHigh)) != 0;
}

// Whether a machine word of a path or a name holds a byte that is written as an escape.
bool WordNeedsEscape(uint64_t word, XADumpField field) {
    uint64_t found = BytesBelow0x20(word) | BytesEqualTo(word, 0x7F) | BytesEqualTo(word, '\\');
    if (field == XADumpField::Name) {
        found |= BytesEqualTo(word, '=');
    }
    return found != 0;
}

// How many bytes of text (length of them) come before the first "\\", or the first '"' too
// when quoted: the run that is copied as it is.
size_t PlainRun(const char *text, size_t length, bool quoted) {
    const void *backslash = std::memchr(text, '\\', length);
    size_t run = backslash != nullptr
                     ? static_cast<size_t>(static_cast<const char *>(backslash) - text)
                     : length;
    if (quoted) {
        const void *quote = std::memchr(text, '"', run);
        if (quote != nullptr) {
            run = static_cast<size_t>(static_cast<const char *>(quote) - text);
        }
    }
    return run;
}

// Decodes the escape at text[at] (a "\\" with at least one byte after it, before end) into
// *byte; returns its length, or 0 when the octal value passes 0377. A "\\" before anything but
// "\\", '"' or an octal digit stands for itself.
size_t DecodeEscape(const char *text, size_t at, size_t end, char *byte) {
    char next = text[at + 1];
    if (next == '\\' || next == '"') {
        *byte = next;
        return 2;
    }
    if (!IsOctal(next)) {
        *byte = '\\';
        return 1;
    }
    unsigned value = 0;
    size_t digits = 0;
    for (; digits < 3 && at + 1 + digits < end && IsOctal(text[at + 1 + digits]); ++digits) {
        value = value * 8 + static_cast<unsigned>(text[at + 1 + digits] - '0');
    }
    *byte = static_cast<char>(value);
    return value > 0xFF ? 0 : 1 + digits;
}

// Decodes the escapes of a value's text from text[from, end) onwards, writing at out; stops at
// an unescaped '"' when quoted. Returns the reason it cannot, or NULL; *stop is where it stopped.
const char *DecodeEscapes(const char *text, size_t from, size_t end, bool quoted, char *out,
                          size_t *written, size_t *stop) {
    size_t put = 0;
    size_t at = from;
    for (;;) {
        size_t run = PlainRun(text + at, end - at, quoted);
        std::memmove(out + put, text + at, run);
        put += run;
        at += run;
        if (at == end || text[at] == '"') {
            break;
        }
        if (at + 1 == end) {
            out[put++] = '\\';
            ++at;
            break;
        }
        size_t length = DecodeEscape(text, at, end, out + put);
        if (length == 0) {
            return "octal escape is larger than \\377";
        }
        ++put;
        at += length;
    }
    *written = put;
    *stop = at;
    return nullptr;
}

const char *DecodeQuoted(char *text, size_t length, size_t *decoded) {
    size_t stop = 0;
    const char *reason = DecodeEscapes(text, 1, length, true, text, decoded, &stop);
    if (reason != nullptr) {
        return reason;
    }
    if (stop == length) {
        return "quoted value has no closing quote";
    }
    if (stop + 1 != length) {
        return "text after the closing quote";
    }
    return nullptr;
}

} // namespace

void XADumpPutEscaped(XATextBuffer &out, const char *bytes, size_t length, XADumpField field) {
    const uint8_t mask = field == XADumpField::Name ? 2 : 1;
    size_t run = 0;
    size_t at = 0;
    // A name that began with "#" would read back as a comment line.
    if (length > 0 && bytes[0] == '#' && field == XADumpField::Name) {
        PutOctalEscape(out, '#');
        run = at = 1;
    }
    while (at < length) {
        if (at + 8 <= length) {
            uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            if (!WordNeedsEscape(word, field)) {
                at += 8;
                continue;
            }
        }
        auto byte = static_cast<uint8_t>(bytes[at]);
        if ((kEscapes.bits[byte] & mask) != 0) {
            out.put(bytes + run, at - run);
            PutOctalEscape(out, byte);
            run = at + 1;
        }
        ++at;
    }
    out.put(bytes + run, length - run);
}

bool XADumpValueIsText(const uint8_t *bytes, size_t length) {
    if (length == 0) {
        return false;
    }
    size_t at = 0;
    while (at < length) {
        if (at + 8 <= length) {
            uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            if (!WordNeedsLook(word)) {
                at += 8;
                continue;
            }
        }
        uint8_t byte = bytes[at];
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
        CFIndex sequence = XAUTF8SequenceLength(bytes + at, static_cast<CFIndex>(length - at));
        if (sequence == 0) {
            return false;
        }
        at += static_cast<size_t>(sequence);
    }
    return true;
}

void XADumpPutQuoted(XATextBuffer &out, const uint8_t *bytes, size_t length) {
    const auto *text = reinterpret_cast<const char *>(bytes);
    out.put('"');
    for (size_t at = 0; at < length;) {
        size_t run = PlainRun(text + at, length - at, true);
        out.put(text + at, run);
        at += run;
        if (at < length) {
            out.put('\\');
            out.put(text[at++]);
        }
    }
    out.put('"');
}

size_t XADumpUnescapeField(char *text, size_t length) {
    size_t put = 0;
    size_t at = 0;
    for (;;) {
        const void *found = std::memchr(text + at, '\\', length - at);
        size_t run = found != nullptr
                         ? static_cast<size_t>(static_cast<const char *>(found) - text) - at
                         : length - at;
        std::memmove(text + put, text + at, run);
        put += run;
        at += run;
        if (at == length) {
            return put;
        }
        if (at + 3 < length && text[at + 1] >= '0' && text[at + 1] <= '3' &&
            IsOctal(text[at + 2]) && IsOctal(text[at + 3])) {
            text[put++] = static_cast<char>((text[at + 1] - '0') << 6 | (text[at + 2] - '0') << 3 |
                                            (text[at + 3] - '0'));
            at += 4;
        } else {
            text[put++] = text[at++];
        }
    }
}

// The reason the value is not one of the forms of XADumpDecodeValue, or NULL when it decoded.
static const char *XADumpValueProblem(char *text, size_t length, size_t *decoded) {
    auto *out = reinterpret_cast<uint8_t *>(text);
    if (length == 0) {
        *decoded = 0;
        return nullptr;
    }
    if (text[0] == '"') {
        return DecodeQuoted(text, length, decoded);
    }
    if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return XADecodeHexDigits(text + 2, length - 2, out, decoded) ? nullptr
                                                                     : "value is not valid hex";
    }
    if (length >= 2 && text[0] == '0' && (text[1] == 's' || text[1] == 'S')) {
        return XADecodeBase64Digits(text + 2, length - 2, out, decoded)
                   ? nullptr
                   : "value is not valid base64";
    }
    size_t stop = 0;
    return DecodeEscapes(text, 0, length, false, text, decoded, &stop);
}

XAOutcome XADumpDecodeValue(char *text, size_t length, size_t *decoded) {
    const char *problem = XADumpValueProblem(text, length, decoded);
    return problem == nullptr ? XAOutcome::Done() : XAOutcome::Refused(problem);
}
