// What the tests of the dump's writer and reader share: a sink that keeps the pieces it is
// handed, and a dump read to its end with each event rendered as one line of text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/XADumpReader.h"
#include "formats/XADumpWriter.h"
#include "formats/XATextBuffer.h"
#include "runtime/XAHexDigits.h"

namespace xatest {

// Collects what a text buffer or a writer hands on, piece by piece.
struct PieceSink {
    std::vector<std::string> pieces;

    XATextSink sink() { return {Write, this}; }
    std::string text() const {
        std::string all;
        for (const std::string &piece : pieces) {
            all += piece;
        }
        return all;
    }

  private:
    static void Write(void *context, const char *bytes, size_t length) {
        static_cast<PieceSink *>(context)->pieces.emplace_back(bytes, length);
    }
};

// Bytes as text, with everything outside printable ASCII (and "\") as \xNN, so that expected
// events read plainly.
inline std::string Visible(const char *bytes, size_t length) {
    std::string shown;
    for (size_t i = 0; i < length; ++i) {
        auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += static_cast<char>(byte);
        } else {
            shown += "\\x";
            shown += XAHexHigh(byte);
            shown += XAHexLow(byte);
        }
    }
    return shown;
}

// One event as a line: "<line> file <path>" or "<line> <path>: <name>=<value>", texts as
// Visible shows them.
inline std::string Render(const XADumpEvent &event) {
    std::string line = std::to_string(event.line) + " ";
    if (event.kind == XADumpEventKind::File) {
        return line + "file " + Visible(event.path, event.pathLength);
    }
    return line + Visible(event.path, event.pathLength) + ": " +
           Visible(event.name, event.nameLength) + "=" +
           Visible(reinterpret_cast<const char *>(event.value), event.valueLength);
}

// A refused line as "<line> error: [<path>: <name>: ]<reason>".
inline std::string RenderRefused(const XADumpEvent &event, XAOutcome why) {
    std::string line = std::to_string(event.line) + " error: ";
    if (event.name != nullptr) {
        line += Visible(event.path, event.pathLength) + ": " +
                Visible(event.name, event.nameLength) + ": ";
    }
    return line + why.reason();
}

// Every event of reader, rendered; a reader that fails adds "stopped: <reason>".
inline std::vector<std::string> ReadAll(XADumpReader &reader) {
    std::vector<std::string> events;
    XADumpEvent event;
    for (;;) {
        XAOutcome outcome = reader.next(&event);
        if (outcome.kind == XAOutcomeKind::Absent) {
            return events;
        }
        if (outcome.kind == XAOutcomeKind::Refused) {
            events.push_back(RenderRefused(event, outcome));
            continue;
        }
        if (!outcome.done()) {
            events.push_back(std::string("stopped: ") + outcome.reason());
            return events;
        }
        events.push_back(Render(event));
    }
}

// The events of a dump held in memory, handed to the reader piece bytes at a time (0: at once).
inline std::vector<std::string> ReadAll(const std::string &dump, size_t piece = 0,
                                        XALineReader::Limits limits = {}) {
    XADumpReader reader(reinterpret_cast<const uint8_t *>(dump.data()), dump.size(), piece, limits);
    return ReadAll(reader);
}

} // namespace xatest
