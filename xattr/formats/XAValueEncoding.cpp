/*
 * Turns bytes into hex or base64 digits and back, and a typed argument into a data object. The
 * writers put out digits without prefix or NUL and return the end of their output, so a caller can
 * carry on from there; the length functions tell how much room to set aside first. The decoders
 * look characters up in one table built at compile time and stop at the first group that does not
 * fit. XAValueDecodeArgument() ties the reading side together: it drops the optional prefix,
 * allocates, decodes and hands the buffer to a new data object, while Text goes in as typed.
 */
#include "formats/XAValueEncoding.h"

#include <cstdlib>
#include <cstring>

#include "runtime/CFData.h"
#include "runtime/XAHexDigits.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAMemory.h"

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What a character is worth as a digit of each encoding: its value, or -1 when it is none.
struct DigitValues {
    int8_t hex[256];
    int8_t base64[256];
};

constexpr DigitValues MakeDigitValues() {
    DigitValues values{};
    // Zero is the worth of a real digit ("0" in hex, "A" in base64), so the entries must start at
    // -1 for other characters to be refused.
    for (int i = 0; i < 256; ++i) {
        values.hex[i] = -1;
        values.base64[i] = -1;
    }
    for (int i = 0; i < 16; ++i) {
        values.hex[static_cast<unsigned char>(kXAHexDigits[i])] = static_cast<int8_t>(i);
        values.hex[static_cast<unsigned char>("0123456789ABCDEF"[i])] = static_cast<int8_t>(i);
    }
    for (int i = 0; i < 64; ++i) {
        values.base64[static_cast<unsigned char>(kBase64Digits[i])] = static_cast<int8_t>(i);
    }
    return values;
}

constexpr DigitValues kDigitValues = MakeDigitValues();

int HexValue(char digit) {
    // Without the cast, a byte above 0x7F would be a negative index where char is signed.
    return kDigitValues.hex[static_cast<unsigned char>(digit)];
}

int Base64Value(char digit) {
    return kDigitValues.base64[static_cast<unsigned char>(digit)];
}

// The last group of base64: two to four digits, then "=" to make four. Its stray low bits must
// be zero, as every encoder writes them, so that one value has one spelling.
bool DecodeLastGroup(const char *group, uint8_t *out, size_t *decoded) {
    // A misplaced "=", as in "A===" or "AB=C", falls among the digits looked up below, where its
    // value of -1 gets the group refused.
    int digits = group[3] != '=' ? 4 : group[2] != '=' ? 3 : 2;
    int values[4] = {0, 0, 0, 0};
    for (int i = 0; i < digits; ++i) {
        values[i] = Base64Value(group[i]);
        if (values[i] < 0) {
            return false;
        }
    }
    uint32_t bits =
        static_cast<uint32_t>(values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3]);
    // "QQ==" gives 0x410000 and passes as the byte 0x41; "QR==" gives 0x411000, whose low 16 bits
    // are not zero, and is refused although its top byte is the same.
    if ((digits == 2 && (bits & 0xFFFF) != 0) || (digits == 3 && (bits & 0xFF) != 0)) {
        return false;
    }
    out[0] = static_cast<uint8_t>(bits >> 16);
    if (digits > 2) {
        out[1] = static_cast<uint8_t>(bits >> 8);
    }
    if (digits > 3) {
        out[2] = static_cast<uint8_t>(bits);
    }
    *decoded = static_cast<size_t>(digits - 1);
    return true;
}

// text without the optional prefix (either case of its letter).
void SkipPrefix(const char **text, size_t *length, char letter) {
    // Setting bit 0x20 turns an upper-case letter to lower case, so letter must be given in lower
    // case.
    if (*length >= 2 && (*text)[0] == '0' && ((*text)[1] | 0x20) == letter) {
        *text += 2;
        *length -= 2;
    }
}

} // namespace

bool XAValueEncodingFromName(const char *name, XAValueEncoding *encoding) {
    static const struct {
        const char *name;
        XAValueEncoding encoding;
    } kNames[] = {{"text", XAValueEncoding::Text},
                  {"hex", XAValueEncoding::Hex},
                  {"base64", XAValueEncoding::Base64}};
    for (const auto &entry : kNames) {
        if (std::strcmp(name, entry.name) == 0) {
            *encoding = entry.encoding;
            return true;
        }
    }
    return false;
}

const char *XAValueEncodingPrefix(XAValueEncoding encoding) {
    switch (encoding) {
    case XAValueEncoding::Hex:
        return "0x";
    case XAValueEncoding::Base64:
        return "0s";
    case XAValueEncoding::Text:
        break;
    }
    return "";
}

size_t XAHexDigitsLength(size_t count) {
    return count * 2;
}

size_t XABase64DigitsLength(size_t count) {
    // Rounds up to whole groups: 3 bytes take 4 digits, 4 bytes take 8, and 0 bytes take none.
    return (count + 2) / 3 * 4;
}

char *XAWriteHexDigits(const uint8_t *bytes, size_t count, char *out) {
    for (size_t i = 0; i < count; ++i) {
        *out++ = XAHexHigh(bytes[i]);
        *out++ = XAHexLow(bytes[i]);
    }
    return out;
}

char *XAWriteBase64Digits(const uint8_t *bytes, size_t count, char *out) {
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t bits = static_cast<uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
        *out++ = kBase64Digits[bits >> 18];
        *out++ = kBase64Digits[(bits >> 12) & 0x3F];
        *out++ = kBase64Digits[(bits >> 6) & 0x3F];
        *out++ = kBase64Digits[bits & 0x3F];
    }
    if (i < count) {
        // One byte left over gives two digits and "==", two give three digits and "=". A lone 0x41
        // becomes 0x410000, whose top two groups of six bits are both 16, hence "QQ==".
        bool two = i + 1 < count;
        uint32_t bits = static_cast<uint32_t>(bytes[i] << 16 | (two ? bytes[i + 1] << 8 : 0));
        *out++ = kBase64Digits[bits >> 18];
        *out++ = kBase64Digits[(bits >> 12) & 0x3F];
        *out++ = two ? kBase64Digits[(bits >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
    return out;
}

bool XADecodeHexDigits(const char *text, size_t length, uint8_t *out, size_t *decoded) {
    if (length % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < length; i += 2) {
        int high = HexValue(text[i]);
        int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // Both digits are read before this write, and i / 2 never passes i, so decoding in place
        // does not overwrite digits still to come.
        out[i / 2] = static_cast<uint8_t>(high << 4 | low);
    }
    *decoded = length / 2;
    return true;
}

bool XADecodeBase64Digits(const char *text, size_t length, uint8_t *out, size_t *decoded) {
    if (length % 4 != 0) {
        return false;
    }
    size_t written = 0;
    // The last group is kept apart because padding is allowed there alone: with 8 characters the
    // loop takes the first 4 and DecodeLastGroup() the rest.
    size_t full = length == 0 ? 0 : length - 4;
    for (size_t i = 0; i < full; i += 4) {
        int a = Base64Value(text[i]);
        int b = Base64Value(text[i + 1]);
        int c = Base64Value(text[i + 2]);
        int d = Base64Value(text[i + 3]);
        // -1 has its sign bit set, so the OR is negative as soon as one of the four is no digit.
        if ((a | b | c | d) < 0) {
            return false;
        }
        uint32_t bits = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
        out[written++] = static_cast<uint8_t>(bits >> 16);
        out[written++] = static_cast<uint8_t>(bits >> 8);
        out[written++] = static_cast<uint8_t>(bits);
    }
    size_t last = 0;
    if (length > 0 && !DecodeLastGroup(text + full, out + written, &last)) {
        return false;
    }
    *decoded = written + last;
    return true;
}

XAOutcome XAValueDecodeArgument(CFAllocatorRef allocator, XAValueEncoding encoding,
                                const char *text, CFDataRef *data) {
    size_t length = std::strlen(text);
    const auto *bytes = reinterpret_cast<const uint8_t *>(text);
    if (encoding == XAValueEncoding::Text) {
        *data = CFDataCreate(allocator, bytes, static_cast<CFIndex>(length));
        return *data != nullptr ? XAOutcome::Done() : XAOutcome::OutOfMemory();
    }
    bool hex = encoding == XAValueEncoding::Hex;
    SkipPrefix(&text, &length, hex ? 'x' : 's');
    // Room for the most bytes that many digits of this encoding can stand for (two digits a byte
    // in hex, four digits for three bytes in base64), and one byte at least, so that an empty
    // value has a buffer too.
    size_t room = hex ? length / 2 : length / 4 * 3;
    // A length that is odd in hex, or no multiple of 4 in base64, rounds the room down, but the
    // decoders refuse such a length before they write a byte.
    XAMallocHolder decoded(XAMemoryAllocate(room + 1));
    if (!decoded) {
        return XAOutcome::OutOfMemory();
    }
    size_t count = 0;
    bool valid = hex ? XADecodeHexDigits(text, length, decoded.get<uint8_t>(), &count)
                     : XADecodeBase64Digits(text, length, decoded.get<uint8_t>(), &count);
    if (!valid) {
        return XAOutcome::Refused(hex ? "value is not valid hex" : "value is not valid base64");
    }
    *data = XADataCreateAdoptingBytes(allocator, decoded, static_cast<CFIndex>(count));
    return *data != nullptr ? XAOutcome::Done() : XAOutcome::OutOfMemory();
}
