// How outside text is written on a terminal: the C0 controls 0x01-0x1f and DEL as \xNN
// (lower-case hex), the C1 controls (in UTF-8 the pairs c2 80 - c2 9f) as \u0080-\u009f; every
// other byte, the backslash included, as it is. So no name, value or path can retitle or
// reprogram the terminal.
#pragma once

#include <cstddef>

// The longest escape, in bytes.
constexpr size_t kXAEscapeMax = 6;

// The length of the escape that the byte at bytes[0] begins (length bytes remain, at least 1):
// 4 for a C0 control or DEL, 6 for a C1 pair, 0 for a byte written as it is.
size_t XAEscapeLength(const unsigned char *bytes, size_t length);
// Writes the escape of the control at bytes[0] (escape is its length) into out, no NUL added;
// returns the number of source bytes it stands for.
size_t XAEscapeWrite(const unsigned char *bytes, size_t escape, char *out);
// The length in bytes of the length bytes of text once escaped.
size_t XAEscapedLength(const char *text, size_t length);
// Fills out (capacity bytes, at least 1) with the escaped form of length bytes of text, NUL
// ended; stops short, at a whole character or escape, where the form does not fit.
void XAEscapeInto(const char *text, size_t length, char *out, size_t capacity);
