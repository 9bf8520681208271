// The encodings of a value's bytes as text: hex ("0x" and two lower-case digits a byte) and
// base64 ("0s" and the standard alphabet with padding), both ways. The decoders are strict: a
// text that is not exactly the encoding of some bytes is refused, never half decoded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/XAOutcome.h"
#include "runtime/CFBase.h"

// How values are written as text (and typed values read): the --encoding setting.
enum class XAValueEncoding {
    Text,   // the bytes as they are (typed values) or in the program's own text form (output)
    Hex,    // "0x" and two lower-case digits a byte
    Base64, // "0s" and standard base64 with padding
};

// The encoding that name spells ("text", "hex" or "base64"); false for any other name.
bool XAValueEncodingFromName(const char *name, XAValueEncoding *encoding);

// The prefix of an encoded value: "0x" or "0s" ("" for Text).
const char *XAValueEncodingPrefix(XAValueEncoding encoding);

// The number of digits that count bytes encode to (without the prefix).
size_t XAHexDigitsLength(size_t count);
size_t XABase64DigitsLength(size_t count);

// Writes the digits of count bytes (without the prefix) at out, which has room for the length
// above; returns the end of what was written. Base64 may be written in pieces whose lengths,
// but for the last, are multiples of 3.
char *XAWriteHexDigits(const uint8_t *bytes, size_t count, char *out);
char *XAWriteBase64Digits(const uint8_t *bytes, size_t count, char *out);

// Decodes length digits (without a prefix) into out, which may be text itself: the bytes are
// written behind the digits being read. Hex takes either case and an even count; base64 takes the
// standard alphabet in groups of four, "=" padding only at the end, and no stray bits in its last
// group. False (out then holds garbage) for anything else; *decoded is the byte count.
bool XADecodeHexDigits(const char *text, size_t length, uint8_t *out, size_t *decoded);
bool XADecodeBase64Digits(const char *text, size_t length, uint8_t *out, size_t *decoded);

// The value that a typed "--set" value stands for in encoding: its bytes as typed for Text; the
// hex digits after an optional "0x"/"0X"; the base64 after an optional "0s"/"0S". Done with *data
// (an owned data object of allocator), Refused with "value is not valid hex" or "value is not
// valid base64", or OutOfMemory.
XAOutcome XAValueDecodeArgument(CFAllocatorRef allocator, XAValueEncoding encoding,
                                const char *text, CFDataRef *data);
