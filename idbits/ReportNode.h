// The tree of an indented report: one node per entry line, nested by indentation.
#pragma once

#include <cstddef>
#include <cstdint>

class ReportArena;

// One line of a report. A node owns its key, its value and, through firstChild and
// nextSibling, all its children. Either text may be null when its copy could not be made.
//
// A tree made by ReportCreateTree keeps the nodes and texts that a parse adds in an arena of its
// own, freed with the tree; nodes from ReportCreateNode and texts from ReportCopyString are
// blocks of the heap, which the tree frees one by one. Both kinds may hang in one tree.
struct ReportNode {
    ReportNode *parent;      // null only for the root node
    ReportNode *nextSibling; // next child of the same parent, in report order
    ReportNode *firstChild;
    ReportNode *lastChild; // so that a child is appended without walking the list
    int32_t indent;        // leading whitespace characters of the line; 0 for root and top
    char *key;             // text before the first colon, as read
    char *value;           // text after the colon and the whitespace that follows it
};

// A new heap copy of text, or null when text is null or the memory cannot be had.
char *ReportCopyString(const char *text);

// A new heap copy of text with A-Z made small and every other byte kept, whatever the locale;
// null when text is null or the memory cannot be had. The caller frees it.
char *ReportCopyLowercase(const char *text);

// A node with every link null, indent 0 and no texts; null when the memory cannot be had.
ReportNode *ReportCreateNode();

// A node for an entry line, with copies of the key and value (lengths without their NULs):
// from arena when it is not null, else three heap blocks, either text null when its copy
// cannot be had. Null when the node itself cannot be had.
ReportNode *ReportCreateEntryNode(ReportArena *arena, const char *key, size_t keyLength,
                                  const char *value, size_t valueLength);

// The arena of the tree that node hangs in, or null when that tree was not made by
// ReportCreateTree (its root came from ReportCreateNode).
ReportArena *ReportTreeArena(ReportNode *node);

// The two synthetic nodes that a parse starts from: a root ("root": "root") whose only child
// is the top node ("top": "top"). Returns the root, or null when either cannot be made.
ReportNode *ReportCreateTree();

// The top node of a tree made by ReportCreateTree: the node a parse starts from.
ReportNode *ReportTopNode(ReportNode *root);

// Appends child as the last child of parent and sets its parent link.
void ReportAppendChild(ReportNode *parent, ReportNode *child);

// Frees node, its key, its value and all its descendants. A null node is ignored. What of them
// came from the tree's arena is given back with the tree (here, when node is its root).
void ReportFreeSubtree(ReportNode *node);

// Frees a whole report tree from its root, the top and root nodes included.
void ReportFreeTree(ReportNode *root);
