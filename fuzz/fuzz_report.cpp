// The report parser with both searches and the freeing. The input's first line is the device
// name to look for, the rest the report. An input whose first byte is 0xC0 or above also makes
// one allocation fail (its low six bits choose which; see XAFaultMalloc.cpp), so the paths that
// leave lines out are walked too. The tree's invariants are checked after every parse.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IdbitsSerial.h"
#include "ReportNode.h"
#include "ReportParse.h"
#include "ReportSearch.h"
#include "XAFaultMalloc.h"

namespace {

// Stops the run when the tree breaks one of the parser's promises: children listed from
// firstChild to lastChild with their parent set, every child of the root unindented, every other
// node indented further than its parent.
void CheckTree(const ReportNode *node, int depth) {
    if (depth > 1000) {
        return; // indents only grow downwards, so a report line cannot nest deeper than this
    }
    const ReportNode *last = nullptr;
    for (const ReportNode *child = node->firstChild; child != nullptr; child = child->nextSibling) {
        if (child->parent != node) {
            abort();
        }
        if (node->parent == nullptr ? child->indent != 0 : child->indent <= node->indent) {
            abort();
        }
        CheckTree(child, depth + 1);
        last = child;
    }
    if (last != node->lastChild) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto *text = reinterpret_cast<const char *>(data);
    const char *newline = static_cast<const char *>(memchr(text, '\n', size));
    size_t nameLength = newline != nullptr ? static_cast<size_t>(newline - text) : size;
    char *deviceName = static_cast<char *>(malloc(nameLength + 1));
    memcpy(deviceName, text, nameLength);
    deviceName[nameLength] = '\0';
    size_t reportOffset = newline != nullptr ? nameLength + 1 : size;

    const bool failOne = size > 0 && data[0] >= 0xC0;
    XAFaultFailAllocations(failOne ? (data[0] & 0x3F) + 1 : 0, 1);

    ReportNode *root = ReportCreateTree();
    if (root != nullptr && reportOffset < size) {
        // fmemopen reads the bytes in place; the parser never writes through the stream.
        FILE *stream = fmemopen(const_cast<char *>(text + reportOffset), size - reportOffset, "r");
        if (stream != nullptr) {
            ReportParse(stream, ReportTopNode(root));
            fclose(stream);
        }
        CheckTree(root, 0);
    }
    free(IdbitsCopySerial(root, deviceName));
    ReportNode *found = nullptr;
    if (ReportFindInSubtree(root, "bsd name", deviceName, &found) == 1) {
        char *copy = nullptr;
        if (ReportCopyNearbyValue(found, "serial", &copy) == 1) {
            free(copy);
        }
    }
    ReportFreeTree(root);
    XAFaultFailAllocations(0, 0);
    free(deviceName);
    return 0;
}
