// The program's two streams: results (get, list, the echo of joined paths, the usage text) on
// standard output, messages on standard error. Everything the program writes goes through here,
// and every text from outside (a name, a value, a path, an argument) passes through XAShownText
// or XAOutputText on its way to a stream. A test may hand in streams of its own.
//
// On a stream that is a terminal, outside text is shown as engine/XATerminalText.h says, so that
// no name, value or path can retitle or reprogram the terminal or reorder the line: controls
// and bytes that are not well-formed UTF-8 as \xNN, the C1, bidirectional and separator
// characters as \uNNNN, everything else as it is. The program's own text (formats, separators,
// the layout's tabs and newlines) is never escaped. Pipes and files get every byte as it is.
#pragma once

#include <cstddef>
#include <cstdio>
#include <type_traits>

enum class XAOutputStream { Results, Messages };

// Sets up standard output for the run: line by line on a terminal, in large blocks otherwise
// (a listing of many files is then written with few system calls). Whether standard output and
// standard error are terminals is decided here, once. A reader that goes away does not end the
// run.
void XAOutputInit(void);

// Writes out what the results stream still holds; a write that failed (a full disk) is reported
// on the messages stream, so that lost output never passes for success. A reader that went away
// (EPIPE) chose to read no more, and is not reported; a file-size limit (EFBIG) is.
void XAOutputFinish(void);

// Sends results and messages to the given streams from now on; NULL restores standard output
// or standard error.
void XAOutputSetStreams(FILE *results, FILE *messages);

// Whether outside text is escaped on results and on messages from now on, as on a terminal.
void XAOutputSetEscaping(bool results, bool messages);

// Whether outside text is escaped on stream.
bool XAOutputEscapes(XAOutputStream stream);

// The length in bytes of text as XAShownText shows it on stream.
size_t XAOutputShownLength(XAOutputStream stream, const char *text);

// How wide text is as shown on stream, for lining texts up: display columns where the stream
// escapes (a terminal), bytes elsewhere.
size_t XAOutputShownColumns(XAOutputStream stream, const char *text);

// Text from outside as it is written on stream: the text itself where nothing needs escaping,
// else its escaped form. Lives until the end of the print it is made for.
class XAShownText {
  public:
    XAShownText(XAOutputStream stream, const char *text);
    ~XAShownText();
    XAShownText(const XAShownText &) = delete;
    XAShownText &operator=(const XAShownText &) = delete;
    const char *get() const { return text_; }

  private:
    const char *text_;
    char *owned_ = nullptr;
    char inline_[256];
};

// Writes text of the program's own (no conversions, nothing from outside) as it is.
void XAOutputLiteral(XAOutputStream stream, const char *text);

// Writes length bytes of outside text (no NUL among them) as shown on stream.
void XAOutputText(XAOutputStream stream, const char *bytes, size_t length);

// Writes count spaces.
void XAOutputSpaces(XAOutputStream stream, size_t count);

// printf of already shown arguments; use XAOutputPrint.
void XAOutputWrite(XAOutputStream stream, const char *format, ...);

template <typename T> struct XAOutputPlain {
    T value;
    T get() const { return value; }
};
// Every text argument is shown; whole numbers go out as they are.
template <typename T> auto XAOutputArgument(XAOutputStream stream, T value) {
    if constexpr (std::is_convertible_v<T, const char *>) {
        return XAShownText(stream, value);
    } else {
        static_assert(std::is_integral_v<T>, "XAOutputPrint takes texts and whole numbers");
        return XAOutputPlain<T>{value};
    }
}

// printf to stream, each text argument passing through XAShownText. Messages follow whatever
// the results stream holds, so that the two read in the order things happened.
template <typename... Args>
void XAOutputPrint(XAOutputStream stream, const char *format, Args... args) {
    XAOutputWrite(stream, format, XAOutputArgument(stream, args).get()...);
}
