#include "engine/XAOutput.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/XATerminalText.h"

static FILE *gXAResults = nullptr;
static FILE *gXAMessages = nullptr;
static bool gXAEscapeResults = false;
static bool gXAEscapeMessages = false;
// The reason of the first write on the results stream that failed, 0 while none has.
static int gXAResultsError = 0;

static FILE *XAOutputFile(XAOutputStream stream) {
    if (stream == XAOutputStream::Results) {
        return gXAResults != nullptr ? gXAResults : stdout;
    }
    return gXAMessages != nullptr ? gXAMessages : stderr;
}

void XAOutputSetStreams(FILE *results, FILE *messages) {
    gXAResults = results;
    gXAMessages = messages;
    gXAResultsError = 0;
}

void XAOutputSetEscaping(bool results, bool messages) {
    gXAEscapeResults = results;
    gXAEscapeMessages = messages;
}

bool XAOutputEscapes(XAOutputStream stream) {
    return stream == XAOutputStream::Results ? gXAEscapeResults : gXAEscapeMessages;
}

void XAOutputInit(void) {
    // A reader that goes away (| head) or a file-size limit on the file that output goes to
    // must not end the run half way through the files: the operations go on, the lost output
    // is dropped, and a write that failed for the limit is reported at the end.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    XAOutputSetEscaping(isatty(STDOUT_FILENO) != 0, isatty(STDERR_FILENO) != 0);
    static char buffer[1 << 16];
    if (!gXAEscapeResults) {
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
}

// Keeps the reason of the first failed write on the results stream; ok is the write's outcome.
static void XAOutputNoteWrite(FILE *file, bool ok) {
    if (!ok && gXAResultsError == 0 && file == XAOutputFile(XAOutputStream::Results)) {
        gXAResultsError = errno != 0 ? errno : EIO;
    }
}

void XAOutputFinish(void) {
    FILE *results = XAOutputFile(XAOutputStream::Results);
    XAOutputNoteWrite(results, std::fflush(results) == 0);
    if (gXAResultsError == 0 && std::ferror(results) != 0) {
        gXAResultsError = EIO;
    }
    if (gXAResultsError != 0 && gXAResultsError != EPIPE) {
        XAOutputPrint(XAOutputStream::Messages, "xattr: standard output: %s\n",
                      std::strerror(gXAResultsError));
    }
}

// Before a message, the results written so far, so that both read in order on one terminal.
static FILE *XAOutputBegin(XAOutputStream stream) {
    if (stream == XAOutputStream::Messages) {
        FILE *results = XAOutputFile(XAOutputStream::Results);
        XAOutputNoteWrite(results, std::fflush(results) == 0);
    }
    return XAOutputFile(stream);
}

size_t XAOutputShownLength(XAOutputStream stream, const char *text) {
    size_t length = std::strlen(text);
    if (!XAOutputEscapes(stream)) {
        return length;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t shown = 0;
    for (size_t index = 0; index < length;) {
        XATerminalPiece piece = XATerminalNextPiece(bytes + index, length - index);
        shown += XATerminalShownLength(piece);
        index += piece.length;
    }
    return shown;
}

size_t XAOutputShownColumns(XAOutputStream stream, const char *text) {
    size_t length = std::strlen(text);
    return XAOutputEscapes(stream) ? XATerminalColumns(text, length) : length;
}

// Fills out (capacity bytes, at least 1) with the escaped form of text, NUL ended; stops short,
// at a whole character or escape, where the form does not fit.
static void XAEscapeInto(const char *text, size_t length, char *out, size_t capacity) {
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

XAShownText::XAShownText(XAOutputStream stream, const char *text) : text_(text) {
    if (text == nullptr || !XAOutputEscapes(stream)) {
        return;
    }
    size_t length = std::strlen(text);
    size_t shown = XAOutputShownLength(stream, text);
    if (shown == length) {
        return;
    }
    char *out = inline_;
    size_t capacity = sizeof inline_;
    if (shown >= capacity) {
        // Memory that cannot be had shortens the text; its controls stay escaped all the same.
        owned_ = static_cast<char *>(std::malloc(shown + 1));
        if (owned_ != nullptr) {
            out = owned_;
            capacity = shown + 1;
        }
    }
    XAEscapeInto(text, length, out, capacity);
    text_ = out;
}

XAShownText::~XAShownText() {
    std::free(owned_);
}

void XAOutputLiteral(XAOutputStream stream, const char *text) {
    FILE *file = XAOutputBegin(stream);
    XAOutputNoteWrite(file, std::fputs(text, file) != EOF);
}

static void XAOutputBytes(FILE *file, const char *bytes, size_t length) {
    if (length > 0) {
        XAOutputNoteWrite(file, std::fwrite(bytes, 1, length, file) == length);
    }
}

void XAOutputText(XAOutputStream stream, const char *bytes, size_t length) {
    FILE *file = XAOutputBegin(stream);
    if (!XAOutputEscapes(stream)) {
        XAOutputBytes(file, bytes, length);
        return;
    }
    const auto *unsignedBytes = reinterpret_cast<const unsigned char *>(bytes);
    size_t runStart = 0;
    for (size_t index = 0; index < length;) {
        XATerminalPiece piece = XATerminalNextPiece(unsignedBytes + index, length - index);
        if (piece.form == XATerminalForm::AsIs) {
            index += piece.length;
            continue;
        }
        XAOutputBytes(file, bytes + runStart, index - runStart);
        char shown[6];
        XATerminalWriteEscape(piece, shown);
        XAOutputBytes(file, shown, XATerminalShownLength(piece));
        index += piece.length;
        runStart = index;
    }
    XAOutputBytes(file, bytes + runStart, length - runStart);
}

void XAOutputSpaces(XAOutputStream stream, size_t count) {
    static const char spaces[] = "                                ";
    FILE *file = XAOutputBegin(stream);
    while (count > 0) {
        size_t part = count < sizeof spaces - 1 ? count : sizeof spaces - 1;
        XAOutputBytes(file, spaces, part);
        count -= part;
    }
}

void XAOutputWrite(XAOutputStream stream, const char *format, ...) {
    FILE *file = XAOutputBegin(stream);
    va_list arguments;
    va_start(arguments, format);
    XAOutputNoteWrite(file, std::vfprintf(file, format, arguments) >= 0);
    va_end(arguments);
}
