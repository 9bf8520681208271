// Outside text (serials, names, paths) as a terminal is shown it: every code that could move
// the cursor, retitle or clear the screen, or turn the text around is written as an escape.
// C0 controls, DEL and bytes that are not part of well-formed UTF-8 become \xNN; the C1
// controls U+0080-U+009F, the bidirectional controls U+202A-U+202E and U+2066-U+2069 and the
// separators U+2028 and U+2029 become \uNNNN (lower-case digits); all else stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The length (1 to 4) of the well-formed UTF-8 sequence that starts text (length > 0 bytes),
// with its code point in *code; 0 when the first byte begins none.
size_t IdbitsDecodeCharacter(const unsigned char *text, size_t length, uint32_t *code);
// Whether a terminal may act on the code point above U+007F: the C1 controls, the
// bidirectional controls and the line and paragraph separators.
bool IdbitsTerminalActsOn(uint32_t code);

// Writes length bytes of text to stream as shown on a terminal. When keepNewlines is true a
// newline passes as it is (text made of lines). Returns false when a write failed.
bool IdbitsWriteShown(FILE *stream, const char *text, size_t length, bool keepNewlines);
