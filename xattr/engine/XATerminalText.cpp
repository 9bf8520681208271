#include "engine/XATerminalText.h"

#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/XAPlatformLocale.h"
#include "runtime/XAHexDigits.h"
#include "runtime/XAUTF8.h"

namespace {

// Whether a well-formed character is shown as \uNNNN: the C1 controls, the bidirectional
// embeddings, overrides and isolates, and the line and paragraph separators.
bool XAIsEscapedCodePoint(uint32_t code) {
    return (code >= 0x80 && code <= 0x9f) || (code >= 0x2028 && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

// The UTF-8 locale of the width count, made on first use and freed at exit; null where the C
// library has none, and every character then counts one column. (Plain variables, not a local
// static: the program runs on one thread, and needs no guard from the C++ library.)
locale_t gXAWidthLocale = nullptr;
bool gXAWidthLocaleMade = false;

void XAFreeWidthLocale() {
    freelocale(gXAWidthLocale);
    gXAWidthLocale = nullptr;
}

locale_t XAWidthLocale() {
    if (!gXAWidthLocaleMade) {
        gXAWidthLocaleMade = true;
        if (XAPlatformNewLocale(LC_CTYPE_MASK, "C.UTF-8", &gXAWidthLocale).done()) {
            std::atexit(XAFreeWidthLocale);
        }
    }
    return gXAWidthLocale;
}

// The columns of one character shown as it is, with the width locale switched in. A character
// the locale calls unprintable (unassigned, say) is taken as one column, as terminals draw it.
size_t XACharacterColumns(uint32_t code, bool localeIn) {
    if (code < 0x80 || !localeIn) {
        return 1;
    }
    int width = wcwidth(static_cast<wchar_t>(code));
    return width < 0 ? 1 : static_cast<size_t>(width);
}

} // namespace

XATerminalPiece XATerminalNextPiece(const unsigned char *bytes, size_t length) {
    unsigned char lead = bytes[0];
    if (lead < 0x80) {
        bool control = lead < 0x20 || lead == 0x7f;
        return {control ? XATerminalForm::Byte : XATerminalForm::AsIs, 1, lead};
    }
    const CFIndex sequence = XAUTF8SequenceLength(bytes, static_cast<CFIndex>(length));
    if (sequence == 0) {
        return {XATerminalForm::Byte, 1, lead};
    }
    const uint32_t code = XAUTF8CodePoint(bytes, sequence);
    XATerminalForm form =
        XAIsEscapedCodePoint(code) ? XATerminalForm::CodePoint : XATerminalForm::AsIs;
    return {form, static_cast<size_t>(sequence), code};
}

size_t XATerminalShownLength(const XATerminalPiece &piece) {
    switch (piece.form) {
    case XATerminalForm::Byte:
        return 4;
    case XATerminalForm::CodePoint:
        return 6;
    case XATerminalForm::AsIs:
        break;
    }
    return piece.length;
}

void XATerminalWriteEscape(const XATerminalPiece &piece, char *out) {
    size_t shown = XATerminalShownLength(piece);
    out[0] = '\\';
    out[1] = piece.form == XATerminalForm::Byte ? 'x' : 'u';
    uint32_t code = piece.code;
    for (size_t index = shown; index-- > 2;) {
        out[index] = kXAHexDigits[code & 0xf];
        code >>= 4;
    }
}

size_t XATerminalColumns(const char *bytes, size_t length) {
    const auto *text = reinterpret_cast<const unsigned char *>(bytes);
    locale_t utf8 = XAWidthLocale();
    locale_t previous = utf8 != nullptr ? uselocale(utf8) : nullptr;
    size_t columns = 0;
    for (size_t index = 0; index < length;) {
        XATerminalPiece piece = XATerminalNextPiece(text + index, length - index);
        columns += piece.form == XATerminalForm::AsIs
                       ? XACharacterColumns(piece.code, utf8 != nullptr)
                       : XATerminalShownLength(piece);
        index += piece.length;
    }
    if (previous != nullptr) {
        uselocale(previous);
    }
    return columns;
}

size_t XATerminalShownTextLength(const char *text, size_t length) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t shown = 0;
    for (size_t index = 0; index < length;) {
        XATerminalPiece piece = XATerminalNextPiece(bytes + index, length - index);
        shown += XATerminalShownLength(piece);
        index += piece.length;
    }
    return shown;
}

void XATerminalShowInto(const char *text, size_t length, char *out, size_t capacity) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t used = 0;
    for (size_t index = 0; index < length;) {
        XATerminalPiece piece = XATerminalNextPiece(bytes + index, length - index);
        size_t need = XATerminalShownLength(piece);
        if (used + need >= capacity) {
            break;
        }
        if (piece.form == XATerminalForm::AsIs) {
            std::memcpy(out + used, text + index, piece.length);
        } else {
            XATerminalWriteEscape(piece, out + used);
        }
        used += need;
        index += piece.length;
    }
    out[used] = '\0';
}
