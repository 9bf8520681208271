#include "ReportNode.h"

#include <cstdlib>
#include <cstring>

namespace {

ReportNode *createNamedNode(const char *text) {
    ReportNode *node = ReportCreateNode();
    if (node == nullptr) {
        return nullptr;
    }
    node->key = ReportCopyString(text);
    node->value = ReportCopyString(text);
    if (node->key == nullptr || node->value == nullptr) {
        // A synthetic node without its texts would break the tree's promise that they exist.
        ReportFreeSubtree(node);
        return nullptr;
    }
    return node;
}

} // namespace

char *ReportCopyString(const char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = strlen(text);
    char *copy = static_cast<char *>(malloc(length + 1));
    if (copy != nullptr) {
        memcpy(copy, text, length + 1);
    }
    return copy;
}

char *ReportCopyLowercase(const char *text) {
    char *copy = ReportCopyString(text);
    if (copy == nullptr) {
        return nullptr;
    }
    // Only A-Z change, as tolower does in the POSIX locale; no locale is consulted.
    for (char *p = copy; *p != '\0'; ++p) {
        if (*p >= 'A' && *p <= 'Z') {
            *p = static_cast<char>(*p - 'A' + 'a');
        }
    }
    return copy;
}

ReportNode *ReportCreateNode() {
    auto *node = static_cast<ReportNode *>(malloc(sizeof(ReportNode)));
    if (node != nullptr) {
        memset(node, 0, sizeof(ReportNode));
    }
    return node;
}

ReportNode *ReportCreateTree() {
    ReportNode *root = createNamedNode("root");
    ReportNode *top = createNamedNode("top");
    if (root == nullptr || top == nullptr) {
        ReportFreeSubtree(root);
        ReportFreeSubtree(top);
        return nullptr;
    }
    ReportAppendChild(root, top);
    return root;
}

ReportNode *ReportTopNode(ReportNode *root) {
    return root != nullptr ? root->firstChild : nullptr;
}

void ReportAppendChild(ReportNode *parent, ReportNode *child) {
    if (parent->lastChild == nullptr) {
        parent->firstChild = child;
    } else {
        parent->lastChild->nextSibling = child;
    }
    parent->lastChild = child;
    child->parent = parent;
}

void ReportFreeSubtree(ReportNode *node) {
    if (node == nullptr) {
        return;
    }
    free(node->key);
    free(node->value);
    // Recursion only goes as deep as the nesting, which strictly growing indents bound by the
    // line length; siblings are walked in a loop.
    ReportNode *child = node->firstChild;
    while (child != nullptr) {
        ReportNode *next = child->nextSibling;
        ReportFreeSubtree(child);
        child = next;
    }
    free(node);
}

void ReportFreeTree(ReportNode *root) {
    ReportFreeSubtree(root);
}
