// How text from outside is shown on a terminal, so that the eye sees what the text holds and
// nothing in it acts on the terminal or reorders the line:
// - C0 controls, DEL and every byte that is not part of well-formed UTF-8 (a stray continuation
//   byte such as 0x9b, which an 8-bit terminal takes for a control; a cut sequence; an overlong
//   form; a surrogate; anything past U+10FFFF) as \xNN, lower-case hex;
// - the C1 controls U+0080-U+009F, the bidirectional controls U+202A-U+202E and U+2066-U+2069
//   and the separators U+2028 and U+2029 as \uNNNN;
// - every other character as it is, the backslash included.
// Pure functions of the bytes: whether a stream is a terminal is the output's business.
#pragma once

#include <cstddef>
#include <cstdint>

enum class XATerminalForm {
    AsIs,      // a character shown as its own bytes
    Byte,      // one byte shown as \xNN
    CodePoint, // one character shown as \uNNNN
};

// The first character or escaped byte of a text.
struct XATerminalPiece {
    XATerminalForm form;
    size_t length; // the bytes of the text it stands for (1 to 4)
    uint32_t code; // the byte for Byte, the code point otherwise
};

// The piece that bytes begins with; length (at least 1) bytes remain.
XATerminalPiece XATerminalNextPiece(const unsigned char *bytes, size_t length);

// The bytes that piece takes as shown: its own length as it is, 4 for \xNN, 6 for \uNNNN.
size_t XATerminalShownLength(const XATerminalPiece &piece);

// Writes the escape of piece, which is not AsIs, into out: XATerminalShownLength(piece) bytes,
// no NUL.
void XATerminalWriteEscape(const XATerminalPiece &piece, char *out);

// The display columns that length bytes of text take on a terminal as shown: an escape one
// column a byte, a character as wide as the C library's UTF-8 locale says (a wide East Asian
// character two, a combining mark none). The locale is made for this once and switched in only
// while counting, so every other call of the program stays in the C locale and nothing of the
// user's environment is read.
size_t XATerminalColumns(const char *bytes, size_t length);

// The length in bytes of length bytes of text as shown.
size_t XATerminalShownTextLength(const char *text, size_t length);

// Fills out (capacity bytes, at least 1) with length bytes of text as shown, NUL ended; stops
// short, at a whole character or escape, where the form does not fit.
void XATerminalShowInto(const char *text, size_t length, char *out, size_t capacity);
