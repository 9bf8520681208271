#include "ReportParse.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// One read takes at most 255 characters, newline included, as fgets does with this size.
constexpr int kLineBufferSize = 256;

size_t leadingSpaces(const char *line) {
    size_t count = 0;
    while (line[count] != '\0' && ReportIsSpace(line[count])) {
        ++count;
    }
    return count;
}

char *copyRange(const char *begin, const char *end) {
    auto length = static_cast<size_t>(end - begin);
    char *copy = static_cast<char *>(malloc(length + 1));
    if (copy != nullptr) {
        memcpy(copy, begin, length);
        copy[length] = '\0';
    }
    return copy;
}

// Makes the node of an entry line, or null when it cannot be allocated. The line is changed:
// its newline is removed.
ReportNode *createEntryNode(char *line) {
    ReportNode *node = ReportCreateNode();
    if (node == nullptr) {
        return nullptr;
    }
    size_t indent = leadingSpaces(line);
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = '\0';
    }
    char *colon = strchr(line + indent, ':');
    char *valueStart = colon + 1;
    while (*valueStart != '\0' && ReportIsSpace(*valueStart)) {
        ++valueStart;
    }
    node->indent = static_cast<int32_t>(indent);
    // Either copy may fail; the node stays, but without that text it never matches a search.
    node->key = copyRange(line + indent, colon);
    node->value = ReportCopyString(valueStart);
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

// Adds the node of one line read (changed: its newline is removed) below current, or leaves
// the line out; returns the new current node.
ReportNode *insertLine(char *line, ReportNode *current, ReportParseOutcome &outcome) {
    if (!ReportLineIsEntry(line)) {
        return current;
    }
    ReportNode *node = createEntryNode(line);
    if (node == nullptr) {
        outcome.outOfMemory = true;
        return current;
    }
    outcome.outOfMemory = outcome.outOfMemory || node->key == nullptr || node->value == nullptr;
    ReportAppendChild(insertionParent(current, node->indent), node);
    return node;
}

// Right after the read that ended the loop, while errno still holds its reason.
void noteReadError(FILE *stream, ReportParseOutcome &outcome) {
    if (ferror(stream) != 0) {
        outcome.readError = errno != 0 ? errno : EIO;
    }
}

void readPieces(FILE *stream, ReportNode *start, ReportParseOutcome &outcome) {
    char line[kLineBufferSize];
    ReportNode *current = start;
    while (fgets(line, kLineBufferSize, stream) != nullptr) {
        current = insertLine(line, current, outcome);
    }
    noteReadError(stream, outcome);
}

void readWholeLines(FILE *stream, ReportNode *start, ReportParseOutcome &outcome) {
    char *line = nullptr;
    size_t capacity = 0;
    ReportNode *current = start;
    while (getline(&line, &capacity, stream) >= 0) {
        current = insertLine(line, current, outcome);
    }
    noteReadError(stream, outcome);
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
