// The JSON writer: any bytes, in each encoding, as one member of an object. What it writes must
// be printable, well-formed UTF-8 and give back the exact bytes: the member read by a small
// reference decoder here (JSON string escapes, or the base64 or hex digits).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/XAJSONWriter.h"
#include "formats/XAValueEncoding.h"
#include "runtime/XAUTF8.h"

namespace {

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

// Appends the UTF-8 form of point (below U+10000, not a surrogate) to out.
void PutUTF8(uint32_t point, std::string *out) {
    if (point < 0x80) {
        *out += static_cast<char>(point);
    } else if (point < 0x800) {
        *out += static_cast<char>(0xC0 | (point >> 6));
        *out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (point >> 12));
        *out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// The bytes of the JSON string text (its quotes left out); aborts on what JSON does not allow.
std::string DecodeString(const std::string &text) {
    std::string bytes;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            bytes += text[at];
            continue;
        }
        char kind = text.at(++at);
        if (kind == '"' || kind == '\\') {
            bytes += kind;
            continue;
        }
        if (kind != 'u' || at + 4 >= text.size()) {
            abort();
        }
        uint32_t point = 0;
        for (int digit = 1; digit <= 4; ++digit) {
            int value = HexValue(text[at + digit]);
            if (value < 0) {
                abort();
            }
            point = point << 4 | static_cast<uint32_t>(value);
        }
        PutUTF8(point, &bytes);
        at += 4;
    }
    return bytes;
}

bool WellFormed(const std::string &text) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    for (size_t at = 0; at < text.size();) {
        CFIndex length = XAUTF8SequenceLength(bytes + at, static_cast<CFIndex>(text.size() - at));
        if (length == 0 || (length == 1 && bytes[at] < 0x20)) {
            return false;
        }
        at += static_cast<size_t>(length);
    }
    return true;
}

} // namespace

// The first byte picks the encoding; the rest is the value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const XAValueEncoding encoding = data[0] % 3 == 0   ? XAValueEncoding::Text
                                     : data[0] % 3 == 1 ? XAValueEncoding::Hex
                                                        : XAValueEncoding::Base64;
    const uint8_t *value = data + 1;
    const size_t length = size - 1;
    XAGrowableArray<char> out;
    XAJSONWriter writer(&out);
    writer.beginObject();
    writer.encodedMember("v", encoding, value, length);
    writer.endObject();
    if (writer.failed()) {
        abort();
    }
    const std::string json(out.data(), out.count());
    if (!WellFormed(json) || json.size() < 8 || json.compare(json.size() - 2, 2, "\"}") != 0) {
        abort();
    }
    const size_t open = json.find("\":\"");
    const std::string member = json.substr(2, open - 2);
    const std::string digits = json.substr(open + 3, json.size() - open - 5);
    std::string decoded(digits.size() + 1, '\0');
    size_t count = 0;
    auto *into = reinterpret_cast<uint8_t *>(decoded.data());
    if (member == "v") {
        if (encoding != XAValueEncoding::Text || !XAJSONIsString(value, length)) {
            abort();
        }
        decoded = DecodeString(digits);
        count = decoded.size();
    } else if (member == "v_hex") {
        if (encoding != XAValueEncoding::Hex ||
            !XADecodeHexDigits(digits.data(), digits.size(), into, &count)) {
            abort();
        }
    } else if (member != "v_base64" ||
               (encoding == XAValueEncoding::Text && XAJSONIsString(value, length)) ||
               !XADecodeBase64Digits(digits.data(), digits.size(), into, &count)) {
        abort();
    }
    if (count != length || (length > 0 && std::memcmp(decoded.data(), value, length) != 0)) {
        abort();
    }
    return 0;
}
