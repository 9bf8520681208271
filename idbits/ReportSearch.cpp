/*
 * Searches a report tree downwards from a node, or outwards through the sibling lists of the node
 * and its ancestors. Both directions test keys with keyMatches, whose three-way answer lets a
 * search carry on past a key it could not compare and still report the lack of memory. The
 * int-returning functions wrap the struct-returning ones and drop that report.
 */
#include "ReportSearch.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class KeyMatch { Yes, No, Unknown };

// Compares the node's key lower-cased, through a temporary copy; Unknown when that copy
// cannot be made.
KeyMatch keyMatches(const ReportNode *node, const char *wantedKey) {
    if (node->key == nullptr) {
        return KeyMatch::No;
    }
    char *lowered = ReportCopyLowercase(node->key);
    if (lowered == nullptr) {
        return KeyMatch::Unknown;
    }
    bool matches = strcmp(lowered, wantedKey) == 0;
    free(lowered);
    return matches ? KeyMatch::Yes : KeyMatch::No;
}

bool valueBeginsWith(const ReportNode *node, const char *prefix) {
    // Only the prefix's length is compared: "sda1" begins with "sda", while a shorter "sd" differs
    // at its terminating NUL.
    return node->value != nullptr && strncmp(node->value, prefix, strlen(prefix)) == 0;
}

void findInSubtree(ReportNode *node, const char *wantedKey, const char *valuePrefix,
                   ReportMatch &match) {
    KeyMatch key = keyMatches(node, wantedKey);
    // Once set, the flag stays set, even when a later node matches.
    match.outOfMemory = match.outOfMemory || key == KeyMatch::Unknown;
    if (key == KeyMatch::Yes && valueBeginsWith(node, valuePrefix)) {
        match.node = node;
        return;
    }
    // A match in one child's subtree ends the loop at every level of the recursion, so the first
    // match in pre-order is kept.
    for (ReportNode *child = node->firstChild; child != nullptr && match.node == nullptr;
         child = child->nextSibling) {
        findInSubtree(child, wantedKey, valuePrefix, match);
    }
}

const ReportNode *firstMatchingChild(const ReportNode *parent, const char *wantedKey,
                                     bool &outOfMemory) {
    for (const ReportNode *child = parent->firstChild; child != nullptr;
         child = child->nextSibling) {
        KeyMatch key = keyMatches(child, wantedKey);
        outOfMemory = outOfMemory || key == KeyMatch::Unknown;
        if (key == KeyMatch::Yes) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

ReportMatch ReportFindMatch(ReportNode *node, const char *wantedKey, const char *valuePrefix) {
    ReportMatch match{nullptr, false};
    if (node != nullptr && wantedKey != nullptr && valuePrefix != nullptr) {
        findInSubtree(node, wantedKey, valuePrefix, match);
    }
    return match;
}

int ReportFindInSubtree(ReportNode *node, const char *wantedKey, const char *valuePrefix,
                        ReportNode **found) {
    if (node == nullptr || wantedKey == nullptr || valuePrefix == nullptr) {
        return 0;
    }
    *found = ReportFindMatch(node, wantedKey, valuePrefix).node;
    return *found != nullptr ? 1 : 0;
}

ReportNearbyValue ReportCopyNearbyMatch(ReportNode *node, const char *wantedKey) {
    ReportNearbyValue nearby{nullptr, false};
    if (wantedKey == nullptr) {
        return nearby;
    }
    // For a node two levels below the root, this searches its parent's children, then the root's
    // children, and stops at the root, which has no parent.
    for (const ReportNode *level = node; level != nullptr && level->parent != nullptr;
         level = level->parent) {
        const ReportNode *match = firstMatchingChild(level->parent, wantedKey, nearby.outOfMemory);
        if (match != nullptr) {
            nearby.copy = ReportCopyString(match->value != nullptr ? match->value : "*");
            // A match whose copy fails still ends the search, so a value from farther out is not
            // returned in its place.
            nearby.outOfMemory = nearby.outOfMemory || nearby.copy == nullptr;
            return nearby;
        }
    }
    return nearby;
}

int ReportCopyNearbyValue(ReportNode *node, const char *wantedKey, char **copy) {
    char *text = ReportCopyNearbyMatch(node, wantedKey).copy;
    // No match and a failed copy both end here as 0.
    if (text == nullptr) {
        return 0;
    }
    *copy = text;
    return 1;
}
