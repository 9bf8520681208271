// Reads a dump, ours or one that the common tools wrote, line by line in bounded memory, as a
// stream of events: a file (its "# file:" line) or an attribute of that file; a line that is not
// part of the format is refused, and reading goes on after it. Blank lines end a block; other lines
// that begin with "#" are comments.
//
// An attribute line outside a block (before the first "# file:" line, or after the blank line
// that ended one) is reported once, and the lines after it are passed over up to the next
// "# file:" line; so are the attributes of a block whose "# file:" line is unusable. Nothing is
// ever given to the wrong file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/XALineReader.h"
#include "platform/XAOutcome.h"
#include "runtime/XAMallocHolder.h"

enum class XADumpEventKind { File, Attribute };

// One event. Its texts are the reader's, valid until the next call.
struct XADumpEvent {
    XADumpEventKind kind = XADumpEventKind::File;
    long line = 0; // the dump's line it comes from (or the refused line), counted from 1
    // File and Attribute, and a refused line of a value that does not decode: the path of the
    // block, NUL-terminated.
    const char *path = nullptr;
    size_t pathLength = 0;
    // Attribute: its name (NUL-terminated; never empty, no NUL in it, no blank first) and its
    // value's bytes; a refused line of a value that does not decode has the name alone.
    const char *name = nullptr;
    size_t nameLength = 0;
    const uint8_t *value = nullptr;
    size_t valueLength = 0;
};

class XADumpReader {
  public:
    // As XALineReader's; a line past the limit is refused as longer than 1 MiB, the limit of
    // every dump but those of tests.
    explicit XADumpReader(int descriptor, XALineReader::Limits limits = {})
        : lines_(descriptor, limits) {}
    XADumpReader(const uint8_t *bytes, size_t length, size_t piece,
                 XALineReader::Limits limits = {})
        : lines_(bytes, length, piece, limits) {}

    // The next event: Done with *event; Refused, the outcome's phrase saying why, when the line
    // event->line is not part of the format, after which reading goes on; Absent at the end of
    // the dump; Failed with the read's errno, or OutOfMemory, after which there are no more
    // events.
    XAOutcome next(XADumpEvent *event);

  private:
    enum class Block {
        None,   // no block open: an attribute line here is an error
        Open,   // attributes belong to path_
        Broken, // its attribute lines are passed over
    };

    // The event of one line, with *outcome not Done when the line is refused or the reader
    // fails; false when the line makes none.
    bool readLine(XALine &line, XADumpEvent *event, XAOutcome *outcome);
    bool readFileLine(XALine &line, XADumpEvent *event, XAOutcome *outcome);
    bool readAttributeLine(XALine &line, XADumpEvent *event, XAOutcome *outcome);
    bool refuse(XAOutcome *outcome, XAOutcome why, Block block);

    XALineReader lines_;
    XAMallocHolder path_;
    size_t pathCapacity_ = 0;
    size_t pathLength_ = 0;
    Block block_ = Block::None;
    bool stopped_ = false;
};
