// A writer of JSON into a growable byte buffer: objects, arrays, strings, whole numbers and
// null, and members whose bytes may be anything. Bytes that are well-formed UTF-8 are written as
// a string, with '"' and '\' escaped, every control (U+0000-U+001F, DEL, U+0080-U+009F), the
// line and paragraph separators (U+2028, U+2029) and the bidirectional controls (U+202A-U+202E,
// U+2066-U+2069) as \uXXXX, so that no terminal acts on them, and everything else as it is;
// other bytes go in base64 under the member's name with "_base64". What is written has no byte
// below 0x20 and is well-formed UTF-8 whatever the input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/XAValueEncoding.h"
#include "runtime/XAGrowableArray.h"

class XAJSONWriter {
  public:
    // Writes at the end of *out (lent; it outlives the writer).
    explicit XAJSONWriter(XAGrowableArray<char> *out) : out_(out) {}
    XAJSONWriter(const XAJSONWriter &) = delete;
    XAJSONWriter &operator=(const XAJSONWriter &) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the object being written: a text of the program's own,
    // written as it is.
    void key(const char *name);
    // A string value of length bytes that are well-formed UTF-8 (XAJSONIsString).
    void string(const uint8_t *bytes, size_t length);
    void number(uint64_t value);
    void null();
    // The member name with length bytes: "name":"…" when they are well-formed UTF-8,
    // "name_base64":"…" otherwise.
    void bytesMember(const char *name, const uint8_t *bytes, size_t length);
    // The member of length bytes in encoding: Text as bytesMember, Hex as "name_hex" with
    // lower-case digits, Base64 as "name_base64" with padding.
    void encodedMember(const char *name, XAValueEncoding encoding, const uint8_t *bytes,
                       size_t length);

    // Whether memory failed for anything written since the writer was made or last reset; what
    // was written is then incomplete.
    bool failed() const { return failed_; }
    // Marks what is written as incomplete: memory failed for something it needed.
    void noteFailure() { failed_ = true; }
    // Forgets the nesting and the failure, for a new text at the end of the buffer.
    void reset();

  private:
    // The comma between two values of one object or array.
    void separate();
    void open(char bracket);
    void close(char bracket);
    void putLiteral(const char *text);
    void putByte(char byte);
    // Escapes length well-formed UTF-8 bytes at the end of the buffer; false (nothing of them
    // kept) when they are not well-formed.
    bool putEscaped(const uint8_t *bytes, size_t length);
    void putDigits(XAValueEncoding encoding, const uint8_t *bytes, size_t length);
    void putMemberName(const char *name, const char *suffix);

    XAGrowableArray<char> *out_;
    // One bit a level of nesting: set once the level holds a value, so the next needs a comma.
    uint64_t filled_ = 0;
    unsigned depth_ = 0;
    // A key was just written: the value after it needs no comma.
    bool afterKey_ = false;
    bool failed_ = false;
};

// Whether length bytes are well-formed UTF-8, which a JSON string carries as it is.
bool XAJSONIsString(const uint8_t *bytes, size_t length);
