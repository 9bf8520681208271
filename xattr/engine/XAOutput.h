// The program's two streams: results (get, list, the echo of joined paths, the usage text) on
// standard output, messages on standard error. Everything the program writes goes through here,
// and every text from outside (a name, a value, a path, an argument) passes through XAShownText
// on its way to a stream. A test may hand in streams of its own.
#pragma once

#include <cstdio>
#include <type_traits>

enum class XAOutputStream { Results, Messages };

// Sets up standard output for the run: line by line on a terminal, in large blocks otherwise
// (a listing of many files is then written with few system calls). A reader that goes away
// does not end the run.
void XAOutputInit(void);

// Writes out what the results stream still holds; a write that failed (a full disk, a closed
// pipe) is reported on the messages stream, so that lost output never passes for success.
void XAOutputFinish(void);

// Sends results and messages to the given streams from now on; NULL restores standard output
// or standard error.
void XAOutputSetStreams(FILE *results, FILE *messages);

// Text from outside as it is written on stream. The one place where such text meets a stream;
// today the bytes go out as they are. Lives until the end of the print it is made for.
class XAShownText {
  public:
    XAShownText(XAOutputStream stream, const char *text) : text_(text) { (void)stream; }
    const char *get() const { return text_; }

  private:
    const char *text_;
};

// Writes text of the program's own (no conversions, nothing from outside) as it is.
void XAOutputLiteral(XAOutputStream stream, const char *text);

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
