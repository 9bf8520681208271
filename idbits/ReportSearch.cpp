#include "ReportSearch.h"

#include <cstdlib>
#include <cstring>

namespace {

bool keyMatches(const ReportNode *node, const char *wantedKey) {
    char *lowered = ReportCopyLowercase(node->key);
    if (lowered == nullptr) {
        return false;
    }
    bool matches = strcmp(lowered, wantedKey) == 0;
    free(lowered);
    return matches;
}

bool valueBeginsWith(const ReportNode *node, const char *prefix) {
    return node->value != nullptr && strncmp(node->value, prefix, strlen(prefix)) == 0;
}

const ReportNode *firstMatchingChild(const ReportNode *parent, const char *wantedKey) {
    for (const ReportNode *child = parent->firstChild; child != nullptr;
         child = child->nextSibling) {
        if (keyMatches(child, wantedKey)) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

int ReportFindInSubtree(ReportNode *node, const char *wantedKey, const char *valuePrefix,
                        ReportNode **found) {
    if (node == nullptr || wantedKey == nullptr || valuePrefix == nullptr) {
        return 0;
    }
    *found = nullptr;
    if (keyMatches(node, wantedKey) && valueBeginsWith(node, valuePrefix)) {
        *found = node;
        return 1;
    }
    for (ReportNode *child = node->firstChild; child != nullptr; child = child->nextSibling) {
        if (ReportFindInSubtree(child, wantedKey, valuePrefix, found) == 1) {
            return 1;
        }
    }
    *found = nullptr;
    return 0;
}

int ReportCopyNearbyValue(ReportNode *node, const char *wantedKey, char **copy) {
    if (wantedKey == nullptr) {
        return 0;
    }
    for (const ReportNode *level = node; level != nullptr && level->parent != nullptr;
         level = level->parent) {
        const ReportNode *match = firstMatchingChild(level->parent, wantedKey);
        if (match == nullptr) {
            continue;
        }
        char *text = ReportCopyString(match->value != nullptr ? match->value : "*");
        if (text == nullptr) {
            return 0;
        }
        *copy = text;
        return 1;
    }
    return 0;
}
