#include "engine/XAOutput.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>

#include "engine/XATerminalText.h"
#include "platform/XAPlatformStreams.h"

XAOutput XAOutput::ForStandardStreams() {
    // A reader that goes away (| head) or a file-size limit on the file that output goes to
    // must not end the run half way through a file's writes: the run sees the failed write and
    // ends between files or goes on (setEndsWhenReaderGoes), the lost output is dropped, and a
    // write that failed for the limit is reported at the end.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    XAOutput output(stdout, stderr);
    output.setEscaping(XAPlatformIsTerminal(STDOUT_FILENO), XAPlatformIsTerminal(STDERR_FILENO));
    // Standard output keeps this buffer until the process ends, after any output object.
    static char buffer[1 << 16];
    if (!output.escapeResults_) {
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
    return output;
}

void XAOutput::setEscaping(bool results, bool messages) {
    escapeResults_ = results;
    escapeMessages_ = messages;
}

bool XAOutput::escapes(XAOutputStream stream) const {
    return stream == XAOutputStream::Results ? escapeResults_ : escapeMessages_;
}

size_t XAOutput::shownLength(XAOutputStream stream, const char *text) const {
    size_t length = std::strlen(text);
    return escapes(stream) ? XATerminalShownTextLength(text, length) : length;
}

size_t XAOutput::shownColumns(XAOutputStream stream, const char *text) const {
    size_t length = std::strlen(text);
    return escapes(stream) ? XATerminalColumns(text, length) : length;
}

FILE *XAOutput::file(XAOutputStream stream) const {
    return stream == XAOutputStream::Results ? results_ : messages_;
}

void XAOutput::noteWrite(FILE *file, bool ok) {
    if (!ok && resultsError_ == 0 && file == results_) {
        resultsError_ = XAPlatformWriteError();
    }
}

FILE *XAOutput::begin(XAOutputStream stream) {
    if (stream == XAOutputStream::Messages) {
        noteWrite(results_, std::fflush(results_) == 0);
    }
    wroteMessages_ = wroteMessages_ || stream == XAOutputStream::Messages;
    return file(stream);
}

void XAOutput::finish() {
    noteWrite(results_, std::fflush(results_) == 0);
    if (resultsError_ == 0 && std::ferror(results_) != 0) {
        resultsError_ = EIO;
    }
    if (resultsError_ != 0 && resultsError_ != EPIPE) {
        print(XAOutputStream::Messages, "xattr: standard output: %s\n",
              std::strerror(resultsError_));
    }
}

// The program runs on one thread, so its writes take the streams' unlocked forms: a listing
// makes several a line, and the lock costs as much as a short write.
void XAOutput::literal(XAOutputStream stream, const char *text) {
    FILE *out = begin(stream);
    if (text[0] != '\0' && text[1] == '\0') {
        noteWrite(out, putc_unlocked(text[0], out) != EOF);
        return;
    }
    noteWrite(out, fputs_unlocked(text, out) != EOF);
}

void XAOutput::literal(XAOutputStream stream, const char *text, size_t length) {
    writeBytes(begin(stream), text, length);
}

void XAOutput::writeBytes(FILE *file, const char *bytes, size_t length) {
    if (length > 0) {
        noteWrite(file, fwrite_unlocked(bytes, 1, length, file) == length);
    }
}

void XAOutput::text(XAOutputStream stream, const char *text, size_t length) {
    FILE *out = begin(stream);
    if (!escapes(stream)) {
        writeBytes(out, text, length);
        return;
    }
    const auto *unsignedBytes = reinterpret_cast<const unsigned char *>(text);
    size_t runStart = 0;
    for (size_t index = 0; index < length;) {
        XATerminalPiece piece = XATerminalNextPiece(unsignedBytes + index, length - index);
        if (piece.form == XATerminalForm::AsIs) {
            index += piece.length;
            continue;
        }
        writeBytes(out, text + runStart, index - runStart);
        char shown[6];
        XATerminalWriteEscape(piece, shown);
        writeBytes(out, shown, XATerminalShownLength(piece));
        index += piece.length;
        runStart = index;
    }
    writeBytes(out, text + runStart, length - runStart);
}

void XAOutput::spaces(XAOutputStream stream, size_t count) {
    static const char spaces[] = "                                ";
    FILE *out = begin(stream);
    while (count > 0) {
        size_t part = count < sizeof spaces - 1 ? count : sizeof spaces - 1;
        writeBytes(out, spaces, part);
        count -= part;
    }
}

void XAOutput::write(XAOutputStream stream, const char *format, ...) {
    FILE *out = begin(stream);
    va_list arguments;
    va_start(arguments, format);
    noteWrite(out, std::vfprintf(out, format, arguments) >= 0);
    va_end(arguments);
}
