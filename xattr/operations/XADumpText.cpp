/*
 * Converts dump fields and values to their text forms and back. Names and other fields go out
 * through XADumpPutEscaped, with octal escapes that XADumpUnescapeField undoes; text values go out
 * through XADumpPutQuoted, and XADumpDecodeValue reads these as well as hex, base64 and unquoted
 * ones. Both readers decode in place, overwriting the caller's buffer, which works because decoded
 * bytes never outnumber the characters read. Failures come back as constant reason strings, with
 * NULL for success.
 */
#include "operations/XADumpText.h"

#include <cstring>

#include "runtime/XAUTF8.h"

namespace {

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// Whether a byte of a field is written as an escape.
bool NeedsEscape(uint8_t byte, XADumpField field) {
    // The backslash itself is escaped, so that a literal one cannot read back as the start of an
    // escape. Bytes of 0x80 and above pass unchanged.
    return byte < 0x20 || byte == 0x7F || byte == '\\' ||
           (field == XADumpField::Name && byte == '=');
}

// Always writes three digits, so a digit that follows in the field cannot join the escape: a
// newline, 0x0A, becomes \012, and 0xFF becomes \377.
void PutOctalEscape(XATextBuffer &out, uint8_t byte) {
    const char escape[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                            static_cast<char>('0' + ((byte >> 3) & 7)),
                            static_cast<char>('0' + (byte & 7))};
    out.put(escape, sizeof escape);
}

// Whether a machine word holds a byte below 0x20, DEL or a byte of 0x80 or above: the bytes that
// the scan of a text value must look at one by one.
bool WordNeedsLook(uint64_t word) {
    // All eight bytes are tested at once through their high bits. Subtracting 0x20 sets the high
    // bit of a smaller byte: 0x09 gives 0xE9, while 0x41 gives 0x21. XOR with 0x7F turns DEL into
    // zero, which subtracting one then exposes in the same way. A borrow can mark a neighbouring
    // byte too, but only when a lower byte already matched, so the answer for the whole word stays
    // right.
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    uint64_t below = (word - 0x20 * kOnes) & ~word;
    uint64_t del = word ^ (0x7F * kOnes);
    uint64_t isDel = (del - kOnes) & ~del;
    return ((below | isDel | word) & kHigh) != 0;
}

// Decodes the escapes of a value's text from text[from, end) onwards, writing at out; stops at
// an unescaped '"' when quoted. Returns the reason it cannot, or NULL; *stop is where it stopped.
const char *DecodeEscapes(const char *text, size_t from, size_t end, bool quoted, char *out,
                          size_t *written, size_t *stop) {
    size_t put = 0;
    size_t at = from;
    while (at < end) {
        char c = text[at];
        if (quoted && c == '"') {
            break;
        }
        // A backslash that is the last character has nothing to escape and stands for itself.
        if (c != '\\' || at + 1 == end) {
            out[put++] = c;
            ++at;
            continue;
        }
        char next = text[at + 1];
        if (next == '\\' || next == '"') {
            out[put++] = next;
            at += 2;
        } else if (IsOctal(next)) {
            unsigned value = 0;
            size_t digits = 0;
            // Takes one to three octal digits: \7 is the byte 7, and \0123 is the byte 012
            // followed by the character 3. Three digits can reach 0777, hence the range check
            // below.
            for (; digits < 3 && at + 1 + digits < end && IsOctal(text[at + 1 + digits]);
                 ++digits) {
                value = value * 8 + static_cast<unsigned>(text[at + 1 + digits] - '0');
            }
            if (value > 0xFF) {
                return "octal escape is larger than \\377";
            }
            out[put++] = static_cast<char>(value);
            at += 1 + digits;
        } else {
            // An unknown escape keeps its backslash, and the next round copies the character after
            // it: \n stays two characters.
            out[put++] = c;
            ++at;
        }
    }
    *written = put;
    *stop = at;
    return nullptr;
}

// Expects text[0] to be the opening quote. The closing one must be the last character; since an
// escaped quote does not close, "ab\" is refused as unclosed. The buffer may already be
// overwritten when a reason is returned.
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
    // run is the start of the bytes not yet written; they go out in one piece before each escape
    // and at the end.
    size_t run = 0;
    for (size_t at = 0; at < length; ++at) {
        auto byte = static_cast<uint8_t>(bytes[at]);
        // A name that began with "#" would read back as a comment line.
        bool leadingHash = at == 0 && byte == '#' && field == XADumpField::Name;
        if (leadingHash || NeedsEscape(byte, field)) {
            out.put(bytes + run, at - run);
            PutOctalEscape(out, byte);
            run = at + 1;
        }
    }
    out.put(bytes + run, length - run);
}

bool XADumpValueIsText(const uint8_t *bytes, size_t length) {
    if (length == 0) {
        return false;
    }
    size_t at = 0;
    while (at < length) {
        // Plain ASCII is skipped eight bytes at a time; memcpy allows the load at any alignment. A
        // word that needs a look, and a tail shorter than eight bytes, fall through to the check
        // of one character.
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
    size_t run = 0;
    for (size_t at = 0; at < length; ++at) {
        if (text[at] == '"' || text[at] == '\\') {
            out.put(text + run, at - run);
            out.put('\\');
            // The run restarts at the quote or backslash itself, not after it, so that character
            // follows its new backslash with the next piece: a"b becomes a, \, then "b. Control
            // bytes are not escaped here; XADumpValueIsText refuses values that hold them.
            run = at;
        }
    }
    out.put(text + run, length - run);
    out.put('"');
}

size_t XADumpUnescapeField(char *text, size_t length) {
    const char *found = static_cast<const char *>(std::memchr(text, '\\', length));
    if (found == nullptr) {
        return length;
    }
    size_t put = static_cast<size_t>(found - text);
    for (size_t at = put; at < length;) {
        // Only a full three-digit escape up to \377 is decoded, so the result fits a byte: a\075b
        // becomes a=b, six characters to three. Anything else, such as \9 or \400, is kept as it
        // stands.
        if (text[at] == '\\' && at + 3 < length && text[at + 1] >= '0' && text[at + 1] <= '3' &&
            IsOctal(text[at + 2]) && IsOctal(text[at + 3])) {
            text[put++] = static_cast<char>((text[at + 1] - '0') << 6 | (text[at + 2] - '0') << 3 |
                                            (text[at + 3] - '0'));
            at += 4;
        } else {
            text[put++] = text[at++];
        }
    }
    return put;
}

const char *XADumpDecodeValue(char *text, size_t length, size_t *decoded) {
    auto *out = reinterpret_cast<uint8_t *>(text);
    if (length == 0) {
        *decoded = 0;
        return nullptr;
    }
    // The quote is tested first, so "0x41" in quotes is four characters of text, while 0x41
    // without them is the single byte A.
    if (text[0] == '"') {
        return DecodeQuoted(text, length, decoded);
    }
    if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // The output starts two bytes before the digits in the same buffer, so the decoder must
        // cope with overlapping input and output.
        return XADecodeHexDigits(text + 2, length - 2, out, decoded) ? nullptr
                                                                     : "value is not valid hex";
    }
    if (length >= 2 && text[0] == '0' && (text[1] == 's' || text[1] == 'S')) {
        return XADecodeBase64Digits(text + 2, length - 2, out, decoded)
                   ? nullptr
                   : "value is not valid base64";
    }
    // Without quotes a '"' is an ordinary character and decoding runs to the end, so stop needs no
    // check.
    size_t stop = 0;
    return DecodeEscapes(text, 0, length, false, text, decoded, &stop);
}
