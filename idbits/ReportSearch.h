// The two searches of a report tree. Keys are compared lower-cased, so wanted keys are given in
// small letters; a node without a key never matches.
#pragma once

#include "ReportNode.h"

// What a depth-first search found, and whether some key on the way could not be compared for
// want of memory (then an earlier node may have been the one to find).
struct ReportMatch {
    ReportNode *node; // null when nothing matched
    bool outOfMemory;
};

// Pre-order search of node's subtree (node first) for a node whose key is wantedKey and whose
// value begins with valuePrefix (compared with case; the empty prefix matches any value; a
// node without a value never matches). Nothing is found below a null node, or for a null
// wantedKey or valuePrefix.
ReportMatch ReportFindMatch(ReportNode *node, const char *wantedKey, const char *valuePrefix);

// ReportFindMatch as 1 with *found set to the node, else 0 with *found null. With a null node,
// wantedKey or valuePrefix it yields 0 and leaves *found as it was.
int ReportFindInSubtree(ReportNode *node, const char *wantedKey, const char *valuePrefix,
                        ReportNode **found);

// What a nearby search copied, and whether a key could not be compared or the copy made for
// want of memory.
struct ReportNearbyValue {
    char *copy; // a new heap copy that the caller frees, or null when nothing was copied
    bool outOfMemory;
};

// Looks for wantedKey among node's siblings (node included, in report order), then among the
// parent's siblings, and so on up to the root's children, and copies the first match's value
// ("*" when that node has no value). Nothing is found from a null node or the root.
ReportNearbyValue ReportCopyNearbyMatch(ReportNode *node, const char *wantedKey);

// ReportCopyNearbyMatch as 1 with *copy set to the copy, else 0 with *copy left as it was.
int ReportCopyNearbyValue(ReportNode *node, const char *wantedKey, char **copy);
