#include "engine/XAOutput.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>

#include "engine/XATerminalEscapes.h"

XAOutput XAOutput::ForStandardStreams() {
    // A reader that goes away (| head) must not end the run half way through the files: the
    // operations go on, and the lost output is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    XAOutput output(stdout, stderr);
    output.setEscaping(isatty(STDOUT_FILENO) != 0, isatty(STDERR_FILENO) != 0);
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
    return escapes(stream) ? XAEscapedLength(text, length) : length;
}

FILE *XAOutput::file(XAOutputStream stream) const {
    return stream == XAOutputStream::Results ? results_ : messages_;
}

void XAOutput::noteWrite(FILE *file, bool ok) {
    if (!ok && resultsError_ == 0 && file == results_) {
        resultsError_ = errno != 0 ? errno : EIO;
    }
}

FILE *XAOutput::begin(XAOutputStream stream) {
    if (stream == XAOutputStream::Messages) {
        noteWrite(results_, std::fflush(results_) == 0);
    }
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

void XAOutput::literal(XAOutputStream stream, const char *text) {
    FILE *out = begin(stream);
    noteWrite(out, std::fputs(text, out) != EOF);
}

void XAOutput::writeBytes(FILE *file, const char *bytes, size_t length) {
    if (length > 0) {
        noteWrite(file, std::fwrite(bytes, 1, length, file) == length);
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
        size_t escape = XAEscapeLength(unsignedBytes + index, length - index);
        if (escape == 0) {
            ++index;
            continue;
        }
        writeBytes(out, text + runStart, index - runStart);
        char shown[kXAEscapeMax];
        index += XAEscapeWrite(unsignedBytes + index, escape, shown);
        writeBytes(out, shown, escape);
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
