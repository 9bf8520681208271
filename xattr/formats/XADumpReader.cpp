#include "formats/XADumpReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/XADumpText.h"
#include "runtime/XAMemory.h"

namespace {

constexpr char kFilePrefix[] = "# file: ";
constexpr size_t kFilePrefixLength = sizeof kFilePrefix - 1;

// Whether a line begins with "# file: ". Its eight bytes are compared as one word.
bool StartsWithFilePrefix(const char *bytes, size_t length) {
    static_assert(kFilePrefixLength == sizeof(uint64_t));
    if (length < kFilePrefixLength) {
        return false;
    }
    uint64_t start;
    uint64_t prefix;
    std::memcpy(&start, bytes, sizeof start);
    std::memcpy(&prefix, kFilePrefix, sizeof prefix);
    return start == prefix;
}

} // namespace

XAOutcome XADumpReader::next(XADumpEvent *event) {
    if (stopped_) {
        return XAOutcome::Absent();
    }
    for (;;) {
        XALine line;
        XAOutcome outcome = lines_.next(&line);
        if (!outcome.done()) {
            return outcome;
        }
        *event = XADumpEvent{};
        event->line = line.number;
        if (readLine(line, event, &outcome)) {
            // Past a path that could not be kept, no attribute could be told whose it is.
            stopped_ = !outcome.done() && outcome.kind != XAOutcomeKind::Refused;
            return outcome;
        }
    }
}

bool XADumpReader::readLine(XALine &line, XADumpEvent *event, XAOutcome *outcome) {
    if (line.tooLong) {
        // Its attributes cannot be told from the previous block's if it was a "# file:" line.
        bool fileLine = StartsWithFilePrefix(line.bytes, line.length);
        return refuse(outcome, XAOutcome::Refused("line is longer than 1 MiB"),
                      fileLine ? Block::Broken : block_);
    }
    // Lines may end in CR LF, as an editor of another system writes them.
    if (line.length > 0 && line.bytes[line.length - 1] == '\r') {
        line.bytes[--line.length] = '\0';
    }
    if (line.length == 0) {
        block_ = Block::None;
        return false;
    }
    if (line.bytes[0] != '#') {
        return readAttributeLine(line, event, outcome);
    }
    // Lines that begin with "#" other than "# file:" ones are comments.
    return StartsWithFilePrefix(line.bytes, line.length) && readFileLine(line, event, outcome);
}

bool XADumpReader::readFileLine(XALine &line, XADumpEvent *event, XAOutcome *outcome) {
    char *path = line.bytes + kFilePrefixLength;
    size_t length = XADumpUnescapeField(path, line.length - kFilePrefixLength);
    if (length == 0) {
        return refuse(outcome, XAOutcome::Refused("no path after \"# file:\""), Block::Broken);
    }
    if (std::memchr(path, '\0', length) != nullptr) {
        return refuse(outcome, XAOutcome::Refused("path holds a NUL byte"), Block::Broken);
    }
    if (length + 1 > pathCapacity_) {
        // Grown, never shrunk: at most one line long.
        void *bytes = XAMemoryReallocate(path_.get(), length + 1);
        if (bytes == nullptr) {
            *outcome = XAOutcome::OutOfMemory();
            return true;
        }
        static_cast<void>(path_.leak());
        path_ = XAMallocHolder(bytes);
        pathCapacity_ = length + 1;
    }
    std::memcpy(path_.get(), path, length);
    path_.get()[length] = '\0';
    pathLength_ = length;
    block_ = Block::Open;
    event->kind = XADumpEventKind::File;
    event->path = path_.get();
    event->pathLength = pathLength_;
    return true;
}

bool XADumpReader::readAttributeLine(XALine &line, XADumpEvent *event, XAOutcome *outcome) {
    if (block_ == Block::Broken) {
        return false;
    }
    if (block_ == Block::None) {
        return refuse(outcome, XAOutcome::Refused("attribute line outside a \"# file:\" block"),
                      Block::Broken);
    }
    char *equals = static_cast<char *>(std::memchr(line.bytes, '=', line.length));
    if (equals == nullptr) {
        return refuse(outcome, XAOutcome::Refused("no \"=\" in attribute line"), block_);
    }
    size_t nameLength = XADumpUnescapeField(line.bytes, static_cast<size_t>(equals - line.bytes));
    if (nameLength == 0) {
        return refuse(outcome, XAOutcome::Refused("attribute name is empty"), block_);
    }
    // An indented line is a slip of the hand, not a name: no attribute name has a blank first.
    if (line.bytes[0] == ' ' || line.bytes[0] == '\t') {
        return refuse(outcome, XAOutcome::Refused("attribute name begins with a blank"), block_);
    }
    if (std::memchr(line.bytes, '\0', nameLength) != nullptr) {
        return refuse(outcome, XAOutcome::Refused("attribute name holds a NUL byte"), block_);
    }
    line.bytes[nameLength] = '\0';
    event->path = path_.get();
    event->pathLength = pathLength_;
    event->name = line.bytes;
    event->nameLength = nameLength;
    char *value = equals + 1;
    size_t valueLength = 0;
    XAOutcome decoded = XADumpDecodeValue(
        value, line.length - static_cast<size_t>(value - line.bytes), &valueLength);
    if (!decoded.done()) {
        return refuse(outcome, decoded, block_);
    }
    event->kind = XADumpEventKind::Attribute;
    event->value = reinterpret_cast<const uint8_t *>(value);
    event->valueLength = valueLength;
    return true;
}

bool XADumpReader::refuse(XAOutcome *outcome, XAOutcome why, Block block) {
    block_ = block;
    *outcome = why;
    return true;
}
