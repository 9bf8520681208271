// The program's two streams: results (get, list, the echo of joined paths, the usage text) on
// standard output, messages on standard error. The entry point owns the one output object of a
// run and hands it to whatever prints; a test makes one on streams of its own. Every text from
// outside (a name, a value, a path, an argument) passes through XAShownText or text() on its
// way to a stream.
//
// On a stream that is a terminal, outside text is shown as engine/XATerminalText.h says, so that
// no name, value or path can retitle or reprogram the terminal or reorder the line: controls
// and bytes that are not well-formed UTF-8 as \xNN, the C1, bidirectional and separator
// characters as \uNNNN, everything else as it is. The program's own text (formats, separators,
// the layout's tabs and newlines) is never escaped. Pipes and files get every byte as it is.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "engine/XAShownText.h"

enum class XAOutputStream { Results, Messages };

class XAOutput {
  public:
    // Results to results, messages to messages, nothing escaped.
    XAOutput(FILE *results, FILE *messages) : results_(results), messages_(messages) {}
    // Standard output and standard error, set up for the run: standard output line by line on
    // a terminal, in large blocks otherwise (a listing of many files is then written with few
    // system calls); outside text escaped on the streams that are terminals, decided here once.
    // A reader that goes away, or a file-size limit on the file that output goes to, does not
    // end the run by a signal: the run itself decides (setEndsWhenReaderGoes).
    static XAOutput ForStandardStreams();

    XAOutput(const XAOutput &) = delete;
    XAOutput &operator=(const XAOutput &) = delete;
    XAOutput(XAOutput &&) = default;
    XAOutput &operator=(XAOutput &&) = delete;
    ~XAOutput() = default;

    // Whether outside text is escaped on results and on messages from now on, as on a terminal.
    void setEscaping(bool results, bool messages);
    bool escapes(XAOutputStream stream) const;
    // The length in bytes of text as it is shown on stream.
    size_t shownLength(XAOutputStream stream, const char *text) const;
    // How wide text is as shown on stream, for lining texts up: display columns where the
    // stream escapes (a terminal), bytes elsewhere.
    size_t shownColumns(XAOutputStream stream, const char *text) const;

    // Writes text of the program's own (no conversions, nothing from outside) as it is.
    void literal(XAOutputStream stream, const char *text);
    // The same for length bytes of such text.
    void literal(XAOutputStream stream, const char *text, size_t length);
    // Writes length bytes of outside text (no NUL among them) as shown on stream.
    void text(XAOutputStream stream, const char *bytes, size_t length);
    // Writes count spaces.
    void spaces(XAOutputStream stream, size_t count);
    // printf to stream, each text argument shown as outside text, whole numbers as they are.
    // Messages follow whatever the results stream holds, so that the two read in the order
    // things happened when they go to one place.
    template <typename... Args>
    void print(XAOutputStream stream, const char *format, Args... args) {
        write(stream, format, argument(stream, args).get()...);
    }

    // Writes out what the results stream still holds; a write that failed (a full disk) is
    // reported on the messages stream, so that lost output never passes for success. A reader
    // that went away (EPIPE) chose to read no more, and is not reported; a file-size limit
    // (EFBIG) is.
    void finish();
    // Whether anything has been written to the messages stream.
    bool wroteMessages() const { return wroteMessages_; }
    // Whether the run ends once a write on the results stream has failed because its reader
    // went away (EPIPE): a command that only reads has nothing left worth doing then; one that
    // writes attributes goes on, every write made. Off until set.
    void setEndsWhenReaderGoes(bool ends) { endsWhenReaderGoes_ = ends; }
    // Whether the run is to end now: it ends when its reader goes, and the reader has gone.
    // Whoever loops over files or operations stops at the next one.
    bool ended() const { return endsWhenReaderGoes_ && resultsError_ == EPIPE; }

  private:
    template <typename T> struct Plain {
        T value;
        T get() const { return value; }
    };
    template <typename T> auto argument(XAOutputStream stream, T value) const {
        if constexpr (std::is_convertible_v<T, const char *>) {
            return XAShownText(value, escapes(stream));
        } else {
            static_assert(std::is_integral_v<T>, "print takes texts and whole numbers");
            return Plain<T>{value};
        }
    }
    // printf of already shown arguments.
    void write(XAOutputStream stream, const char *format, ...);
    FILE *file(XAOutputStream stream) const;
    // The stream to write on; before a message, the results written so far.
    FILE *begin(XAOutputStream stream);
    void writeBytes(FILE *file, const char *bytes, size_t length);
    // Keeps the reason of the first failed write on the results stream; ok is the outcome.
    void noteWrite(FILE *file, bool ok);

    FILE *results_;
    FILE *messages_;
    bool escapeResults_ = false;
    bool escapeMessages_ = false;
    // The reason of the first write on the results stream that failed, 0 while none has.
    int resultsError_ = 0;
    bool wroteMessages_ = false;
    bool endsWhenReaderGoes_ = false;
};
