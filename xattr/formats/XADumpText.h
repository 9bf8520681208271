// The text of a dump's fields, both ways: the escapes of paths and names, the text form of a
// value, and the decoding of every value form a dump may hold.
//
// Written: every byte below 0x20, DEL and "\" of a path or a name (and "=" in a name, and "#"
// leading one) as "\" and three octal digits, other bytes as they are; a value as "text" only
// when it reads back exactly (non-empty, well-formed UTF-8, no control byte), with \" and \\.
// Read: "\ooo" in paths and names; in values "\\", "\"" and "\" with one to three octal digits,
// as the common tools write and read them. A "\" before anything else stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/XATextBuffer.h"
#include "platform/XAOutcome.h"

// Which field a text is: names also escape "=" (it ends them) and a leading "#".
enum class XADumpField { Path, Name };

// Writes length bytes of a path or name with the dump's escapes.
void XADumpPutEscaped(XATextBuffer &out, const char *bytes, size_t length, XADumpField field);

// True when the value may be written as "text": non-empty, well-formed UTF-8 and free of bytes
// below 0x20 and of DEL.
bool XADumpValueIsText(const uint8_t *bytes, size_t length);

// Writes a text value (one that XADumpValueIsText takes) in quotes, with \" and \\.
void XADumpPutQuoted(XATextBuffer &out, const uint8_t *bytes, size_t length);

// Undoes the escapes of a path or a name in place; returns the new length.
size_t XADumpUnescapeField(char *text, size_t length);

// Decodes a value as a dump writes it, in place: "" or nothing (empty), "text" with its escapes,
// 0x/0X and hex digits, 0s/0S and base64, or bare text with the same escapes as "text". Done
// (*decoded is the byte count), or refused with the reason the value is not one of these.
XAOutcome XADumpDecodeValue(char *text, size_t length, size_t *decoded);
