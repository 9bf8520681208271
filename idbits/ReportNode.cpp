#include "ReportNode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "ReportArena.h"

namespace {

// What ReportCreateTree makes: the root and top nodes side by side with their texts, and the
// arena that the rest of the tree comes from. The top node right after the root (as no two
// heap blocks can be, nor two nodes of an arena, which puts texts after each) is what tells
// such a root from one made by hand.
struct ReportTreeBlock {
    ReportNode root;
    ReportNode top;
    ReportArena arena;
    char rootKey[5];
    char rootValue[5];
    char topKey[4];
    char topValue[4];
};
static_assert(std::is_standard_layout_v<ReportTreeBlock>, "root is the block's address");
static_assert(offsetof(ReportTreeBlock, top) == sizeof(ReportNode), "top right after root");

ReportTreeBlock *treeBlockOf(ReportNode *root) {
    if (root->parent != nullptr || root->firstChild == nullptr ||
        reinterpret_cast<uintptr_t>(root->firstChild) !=
            reinterpret_cast<uintptr_t>(root) + sizeof(ReportNode)) {
        return nullptr;
    }
    return reinterpret_cast<ReportTreeBlock *>(root);
}

// True when p is the tree's own memory, in its block or its arena, which only the whole tree
// gives back.
bool isTreeMemory(const ReportTreeBlock *block, const void *p) {
    if (block == nullptr || p == nullptr) {
        return false;
    }
    auto address = reinterpret_cast<uintptr_t>(p);
    auto begin = reinterpret_cast<uintptr_t>(block);
    return (address >= begin && address < begin + sizeof(ReportTreeBlock)) || block->arena.owns(p);
}

ReportTreeBlock *treeBlockAbove(ReportNode *node) {
    while (node->parent != nullptr) {
        node = node->parent;
    }
    return treeBlockOf(node);
}

void freeHeapBlock(const ReportTreeBlock *block, void *p) {
    if (!isTreeMemory(block, p)) {
        free(p);
    }
}

void freeNodes(ReportNode *node, const ReportTreeBlock *block);

// Frees what of the node's texts and descendants came from the heap.
void freeTextsAndChildren(ReportNode *node, const ReportTreeBlock *block) {
    freeHeapBlock(block, node->key);
    freeHeapBlock(block, node->value);
    // Recursion only goes as deep as the nesting, which strictly growing indents bound by the
    // line length; siblings are walked in a loop.
    ReportNode *child = node->firstChild;
    while (child != nullptr) {
        ReportNode *next = child->nextSibling;
        freeNodes(child, block);
        child = next;
    }
}

// Frees what of the subtree came from the heap; the rest goes with the tree's block.
void freeNodes(ReportNode *node, const ReportTreeBlock *block) {
    freeTextsAndChildren(node, block);
    freeHeapBlock(block, node);
}

char *copyInto(char *room, const char *text, size_t length) {
    memcpy(room, text, length);
    room[length] = '\0';
    return room;
}

char *copyRange(const char *text, size_t length) {
    char *copy = static_cast<char *>(malloc(length + 1));
    return copy != nullptr ? copyInto(copy, text, length) : nullptr;
}

} // namespace

char *ReportCopyString(const char *text) {
    return text != nullptr ? copyRange(text, strlen(text)) : nullptr;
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

ReportNode *ReportCreateEntryNode(ReportArena *arena, const char *key, size_t keyLength,
                                  const char *value, size_t valueLength) {
    if (arena == nullptr) {
        ReportNode *node = ReportCreateNode();
        if (node != nullptr) {
            node->key = copyRange(key, keyLength);
            node->value = copyRange(value, valueLength);
        }
        return node;
    }
    // The texts right after the node, in one piece of the arena.
    size_t textLength = keyLength + 1 + valueLength + 1;
    if (textLength < keyLength || textLength > SIZE_MAX - sizeof(ReportNode)) {
        return nullptr;
    }
    void *room = arena->allocate(sizeof(ReportNode) + textLength);
    if (room == nullptr) {
        return nullptr;
    }
    char *texts = static_cast<char *>(room) + sizeof(ReportNode);
    return new (room) ReportNode{nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 0,
                                 copyInto(texts, key, keyLength),
                                 copyInto(texts + keyLength + 1, value, valueLength)};
}

ReportArena *ReportTreeArena(ReportNode *node) {
    ReportTreeBlock *block = node != nullptr ? treeBlockAbove(node) : nullptr;
    return block != nullptr ? &block->arena : nullptr;
}

ReportNode *ReportCreateTree() {
    auto *block = static_cast<ReportTreeBlock *>(malloc(sizeof(ReportTreeBlock)));
    if (block == nullptr) {
        return nullptr;
    }
    memset(static_cast<void *>(block), 0, sizeof(ReportTreeBlock));
    new (&block->arena) ReportArena();
    memcpy(block->rootKey, "root", 5);
    memcpy(block->rootValue, "root", 5);
    memcpy(block->topKey, "top", 4);
    memcpy(block->topValue, "top", 4);
    block->root.key = block->rootKey;
    block->root.value = block->rootValue;
    block->top.key = block->topKey;
    block->top.value = block->topValue;
    ReportAppendChild(&block->root, &block->top);
    return &block->root;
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
    ReportTreeBlock *block = treeBlockAbove(node);
    if (block == nullptr || node != &block->root) {
        freeNodes(node, block);
        return;
    }
    // The whole tree: what of it is the heap's, then its arena and block.
    freeTextsAndChildren(node, block);
    block->arena.~ReportArena();
    free(block);
}

void ReportFreeTree(ReportNode *root) {
    ReportFreeSubtree(root);
}
