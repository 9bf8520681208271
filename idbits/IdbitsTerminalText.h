// Outside text (serials, names, paths) as a terminal is shown it: every code that could move
// the cursor, retitle or clear the screen, or turn the text around is written as an escape.
// C0 controls, DEL and bytes that are not part of well-formed UTF-8 become \xNN; the C1
// controls U+0080-U+009F, the bidirectional controls U+202A-U+202E and U+2066-U+2069 and the
// separators U+2028 and U+2029 become \uNNNN (lower-case digits); all else stays as it is.
#pragma once

#include <cstddef>
#include <cstdio>

// Writes length bytes of text to stream as shown on a terminal. When keepNewlines is true a
// newline passes as it is (text made of lines). Returns false when a write failed.
bool IdbitsWriteShown(FILE *stream, const char *text, size_t length, bool keepNewlines);
