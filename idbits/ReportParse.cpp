#include "ReportParse.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ReportPieceReader.h"

namespace {

size_t leadingSpaces(const char *line) {
    size_t count = 0;
    while (line[count] != '\0' && ReportIsSpace(line[count])) {
        ++count;
    }
    return count;
}

// Makes the node of an entry line (its length bytes, up to its colon, its newline gone), from
// arena when it is not null, or returns null when it cannot be allocated.
ReportNode *createEntryNode(const char *line, size_t length, size_t indent, const char *colon,
                            ReportArena *arena) {
    const char *key = line + indent;
    const char *end = line + length;
    const char *valueStart = colon + 1;
    while (valueStart < end && ReportIsSpace(*valueStart)) {
        ++valueStart;
    }
    // Either heap copy may fail; the node stays, but without that text it never matches a
    // search.
    ReportNode *node = ReportCreateEntryNode(arena, key, static_cast<size_t>(colon - key),
                                             valueStart, static_cast<size_t>(end - valueStart));
    if (node != nullptr) {
        node->indent = static_cast<int32_t>(indent);
    }
    return node;
}

// Where a node of the given indent goes, relative to the current node: the node that gets it
// as its last child.
ReportNode *insertionParent(ReportNode *current, int32_t indent) {
    if (indent > current->indent) {
        return current;
    }
    ReportNode *stop = current;
    if (indent < current->indent) {
        stop = current->parent;
        while (stop != nullptr && indent < stop->indent) {
            stop = stop->parent;
        }
        if (stop == nullptr) {
            // Only a start node outside a proper tree gets here; keep the line below it.
            return current;
        }
        if (stop->indent < indent) {
            return stop;
        }
    }
    // Same indent as stop: a further sibling of it. A node without parent (a root passed as
    // the start) takes the line as its child instead.
    return stop->parent != nullptr ? stop->parent : stop;
}

} // namespace

bool ReportIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool ReportLineIsEntry(const char *line) {
    if (line == nullptr) {
        return false;
    }
    const char *rest = line + leadingSpaces(line);
    return *rest != '\0' && strchr(rest, ':') != nullptr;
}

namespace {

// Adds the node of one line read, its bytes as read, below current, or leaves the line out;
// returns the new current node. The line is a text: it ends at its first NUL, if any.
ReportNode *insertLine(const char *line, size_t length, ReportNode *current, ReportArena *arena,
                       ReportParseOutcome &outcome) {
    size_t indent = 0;
    while (indent < length && ReportIsSpace(line[indent])) {
        ++indent;
    }
    // One pass over the rest for its first colon and its end; report lines are short, which
    // makes a plain loop quicker than two calls of memchr.
    const char *colon = nullptr;
    for (size_t at = indent; at < length; ++at) {
        if (line[at] == '\0') {
            length = at;
            break;
        }
        if (line[at] == ':' && colon == nullptr) {
            colon = line + at;
        }
    }
    if (length > 0 && line[length - 1] == '\n') {
        --length;
    }
    // An entry line holds a colon after its leading whitespace (ReportLineIsEntry).
    if (colon == nullptr) {
        return current;
    }
    ReportNode *node = createEntryNode(line, length, indent, colon, arena);
    if (node == nullptr) {
        outcome.outOfMemory = true;
        return current;
    }
    outcome.outOfMemory = outcome.outOfMemory || node->key == nullptr || node->value == nullptr;
    ReportAppendChild(insertionParent(current, node->indent), node);
    return node;
}

void noteReadError(FILE *stream, int error, ReportParseOutcome &outcome) {
    if (ferror(stream) != 0) {
        outcome.readError = error != 0 ? error : EIO;
    }
}

void readPieces(FILE *stream, ReportNode *start, ReportParseOutcome &outcome) {
    ReportPieceReader reader(stream);
    ReportNode *current = start;
    ReportArena *arena = ReportTreeArena(start);
    const char *piece = nullptr;
    size_t length = 0;
    while (reader.next(&piece, &length)) {
        current = insertLine(piece, length, current, arena, outcome);
    }
    noteReadError(stream, reader.error(), outcome);
}

void readWholeLines(FILE *stream, ReportNode *start, ReportParseOutcome &outcome) {
    char *line = nullptr;
    size_t capacity = 0;
    ReportNode *current = start;
    ReportArena *arena = ReportTreeArena(start);
    ssize_t length = 0;
    while ((length = getline(&line, &capacity, stream)) >= 0) {
        current = insertLine(line, static_cast<size_t>(length), current, arena, outcome);
    }
    // Right after the read that ended the loop, while errno still holds its reason.
    noteReadError(stream, errno, outcome);
    // getline stops short of the end, with neither flag set, when the line outgrows memory.
    if (ferror(stream) == 0 && feof(stream) == 0) {
        outcome.outOfMemory = true;
    }
    free(line);
}

} // namespace

ReportParseOutcome ReportParseLines(FILE *stream, ReportNode *start, ReportLines lines) {
    ReportParseOutcome outcome{0, false};
    if (stream == nullptr || start == nullptr) {
        return outcome;
    }
    if (lines == ReportLines::Whole) {
        readWholeLines(stream, start, outcome);
    } else {
        readPieces(stream, start, outcome);
    }
    return outcome;
}

void ReportParse(FILE *stream, ReportNode *start) {
    ReportParseLines(stream, start, ReportLines::InPieces);
}
