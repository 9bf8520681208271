// The tree of an indented report: one node per entry line, nested by indentation.
#pragma once

#include <cstddef>
#include <cstdint>

// One line of a report. A node owns its key, its value and, through firstChild and
// nextSibling, all its children. Either text may be null when its copy could not be made.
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

// The two synthetic nodes that a parse starts from: a root ("root": "root") whose only child
// is the top node ("top": "top"). Returns the root, or null when either cannot be made.
ReportNode *ReportCreateTree();

// The top node of a tree made by ReportCreateTree: the node a parse starts from.
ReportNode *ReportTopNode(ReportNode *root);

// Appends child as the last child of parent and sets its parent link.
void ReportAppendChild(ReportNode *parent, ReportNode *child);

// Frees node, its key, its value and all its descendants. A null node is ignored.
void ReportFreeSubtree(ReportNode *node);

// Frees a whole report tree from its root, the top and root nodes included.
void ReportFreeTree(ReportNode *root);
