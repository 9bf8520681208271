#include "engine/XAOutput.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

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

// The length of the escape that the byte at bytes[0] begins (length bytes remain): 4 for a C0
// control or DEL (\xNN), 6 for a C1 pair (\u00NN), 0 for a byte shown as it is.
static size_t XAEscapeLength(const unsigned char *bytes, size_t length) {
    if (bytes[0] < 0x20 || bytes[0] == 0x7f) {
        return 4;
    }
    if (bytes[0] == 0xc2 && length > 1 && bytes[1] >= 0x80 && bytes[1] <= 0x9f) {
        return 6;
    }
    return 0;
}

// Writes the escape of the control at bytes[0] (escape is its length) into out, no NUL added;
// returns the number of source bytes it stands for.
static size_t XAEscapeWrite(const unsigned char *bytes, size_t escape, char *out) {
    static const char digits[] = "0123456789abcdef";
    unsigned int code = escape == 4 ? bytes[0] : bytes[1];
    std::memcpy(out, escape == 4 ? "\\x" : "\\u00", escape - 2);
    out[escape - 2] = digits[code >> 4];
    out[escape - 1] = digits[code & 0xf];
    return escape == 4 ? 1 : 2;
}

size_t XAOutputShownLength(XAOutputStream stream, const char *text) {
    size_t length = std::strlen(text);
    if (!XAOutputEscapes(stream)) {
        return length;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t shown = 0;
    for (size_t index = 0; index < length;) {
        size_t escape = XAEscapeLength(bytes + index, length - index);
        shown += escape != 0 ? escape : 1;
        index += escape == 6 ? 2 : 1;
    }
    return shown;
}

// Fills out (capacity bytes, at least 1) with the escaped form of text, NUL ended; stops short,
// at a whole character or escape, where the form does not fit.
static void XAEscapeInto(const char *text, size_t length, char *out, size_t capacity) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t used = 0;
    for (size_t index = 0; index < length;) {
        size_t escape = XAEscapeLength(bytes + index, length - index);
        size_t need = escape != 0 ? escape : 1;
        if (used + need >= capacity) {
            break;
        }
        if (escape != 0) {
            index += XAEscapeWrite(bytes + index, escape, out + used);
        } else {
            out[used] = text[index++];
        }
        used += need;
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
        size_t escape = XAEscapeLength(unsignedBytes + index, length - index);
        if (escape == 0) {
            ++index;
            continue;
        }
        XAOutputBytes(file, bytes + runStart, index - runStart);
        char shown[6];
        index += XAEscapeWrite(unsignedBytes + index, escape, shown);
        XAOutputBytes(file, shown, escape);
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
