#include "engine/XAOutput.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>

static FILE *gXAResults = nullptr;
static FILE *gXAMessages = nullptr;

static FILE *XAOutputFile(XAOutputStream stream) {
    if (stream == XAOutputStream::Results) {
        return gXAResults != nullptr ? gXAResults : stdout;
    }
    return gXAMessages != nullptr ? gXAMessages : stderr;
}

void XAOutputSetStreams(FILE *results, FILE *messages) {
    gXAResults = results;
    gXAMessages = messages;
}

void XAOutputInit(void) {
    // A reader that goes away (| head) must not end the run half way through the files: the
    // operations go on, and the lost output is reported at the end.
    std::signal(SIGPIPE, SIG_IGN);
    static char buffer[1 << 16];
    if (isatty(STDOUT_FILENO) == 0) {
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
}

void XAOutputFinish(void) {
    FILE *results = XAOutputFile(XAOutputStream::Results);
    // errno says why only when this flush failed; an earlier failed write left only the flag.
    const char *why = nullptr;
    if (std::fflush(results) != 0) {
        why = std::strerror(errno);
    } else if (std::ferror(results) != 0) {
        why = "write error";
    }
    if (why != nullptr) {
        XAOutputPrint(XAOutputStream::Messages, "xattr: standard output: %s\n", why);
    }
}

// Before a message, the results written so far, so that both read in order on one terminal.
static FILE *XAOutputBegin(XAOutputStream stream) {
    if (stream == XAOutputStream::Messages) {
        std::fflush(XAOutputFile(XAOutputStream::Results));
    }
    return XAOutputFile(stream);
}

void XAOutputLiteral(XAOutputStream stream, const char *text) {
    std::fputs(text, XAOutputBegin(stream));
}

void XAOutputWrite(XAOutputStream stream, const char *format, ...) {
    FILE *file = XAOutputBegin(stream);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
}
