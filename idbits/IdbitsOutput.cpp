/*
 * Writes the answer to one stdio stream and messages to another, and remembers the first failure
 * on the answer stream. Writes and flushes of that stream hand their outcome to noteOut, which
 * keeps the reason in outError_ until finish turns it into 0 or 1. Messages flush the answer
 * stream first, so the two stay in order when both reach the same place. Call finish last: stdio
 * may hold bytes whose loss shows only at a flush.
 */
#include "IdbitsOutput.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "IdbitsTerminalText.h"

namespace {

bool isTerminal(FILE *stream) {
    int fd = fileno(stream);
    return fd >= 0 && isatty(fd) != 0;
}

} // namespace

IdbitsOutput::IdbitsOutput(FILE *out, FILE *err)
    : IdbitsOutput(out, err, isTerminal(out), isTerminal(err)) {}

IdbitsOutput::IdbitsOutput(FILE *out, FILE *err, bool outIsTerminal, bool errIsTerminal)
    : out_(out), err_(err), escapeOut_(outIsTerminal), escapeErr_(errIsTerminal) {}

void IdbitsOutput::noteOut(bool written) {
    // The first reason is kept, and EIO stands in for an errno of 0, because 0 in outError_ means
    // that nothing failed.
    if (!written && outError_ == 0) {
        outError_ = errno != 0 ? errno : EIO;
    }
}

void IdbitsOutput::flushOut() {
    noteOut(fflush(out_) == 0);
}

void IdbitsOutput::print(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    noteOut(vfprintf(out_, format, arguments) >= 0);
    va_end(arguments);
}

void IdbitsOutput::printShown(const char *text, size_t length, bool keepNewlines) {
    noteOut(escapeOut_ ? IdbitsWriteShown(out_, text, length, keepNewlines)
                       : fwrite(text, 1, length, out_) == length);
}

void IdbitsOutput::say(const char *format, ...) {
    flushOut();
    va_list arguments;
    va_start(arguments, format);
    if (!escapeErr_) {
        fputs("idbits: ", err_);
        vfprintf(err_, format, arguments);
        fputc('\n', err_);
        va_end(arguments);
        return;
    }
    // Escaped, the message is written from its text: made on the stack, or in memory of its
    // own when longer (cut short when even that cannot be had).
    char small[512];
    va_list again;
    // The first vsnprintf uses up arguments, so a second pass needs this copy, taken beforehand.
    va_copy(again, arguments);
    int length = vsnprintf(small, sizeof small, format, arguments);
    char *text = small;
    // length leaves out the NUL: 511 bytes still fit in small, while 512 need a heap buffer of
    // 513.
    if (length >= static_cast<int>(sizeof small)) {
        char *large = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
        if (large != nullptr) {
            vsnprintf(large, static_cast<size_t>(length) + 1, format, again);
            text = large;
        }
    }
    va_end(again);
    va_end(arguments);
    fputs("idbits: ", err_);
    // A negative length means that formatting failed and small may hold no string, so strlen must
    // not run on it.
    IdbitsWriteShown(err_, text, length < 0 ? 0 : strlen(text), false);
    fputc('\n', err_);
    if (text != small) {
        free(text);
    }
}

void IdbitsOutput::complain(const char *text) {
    flushOut();
    fputs(text, err_);
}

int IdbitsOutput::finish() {
    flushOut();
    if (outError_ == 0 && ferror(out_) != 0) {
        outError_ = EIO;
    }
    if (outError_ == 0) {
        return 0;
    }
    // A reader that went away (| head) hears nothing more.
    if (outError_ != EPIPE) {
        say("standard output: %s", strerror(outError_));
    }
    return 1;
}
