// The two searches of a report tree. Keys are compared lower-cased, so wanted keys are given in
// small letters; a node without a key never matches.
#pragma once

#include "ReportNode.h"

// Pre-order search of node's subtree (node first) for a node whose key is wantedKey and whose
// value begins with valuePrefix (compared with case; the empty prefix matches any value; a
// node without a value never matches). Yields 1 with *found set to that node, else 0 with
// *found null. With a null node, wantedKey or valuePrefix it yields 0 and leaves *found as
// it was.
int ReportFindInSubtree(ReportNode *node, const char *wantedKey, const char *valuePrefix,
                        ReportNode **found);

// Looks for wantedKey among node's siblings (node included, in report order), then among the
// parent's siblings, and so on up to the root's children. Yields 1 with *copy set to a new
// heap copy of the first match's value ("*" when that node has no value); the caller frees
// it. Yields 0, leaving *copy as it was, when nothing matches, node is null or the root, or
// the copy cannot be made.
int ReportCopyNearbyValue(ReportNode *node, const char *wantedKey, char **copy);
