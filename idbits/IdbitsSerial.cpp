#include "IdbitsSerial.h"

#include "ReportSearch.h"

namespace {

ReportNode *findDeviceNode(ReportNode *root, const char *deviceName) {
    ReportNode *top = ReportTopNode(root);
    // Lines indented before the first section hang under the top node and are never searched.
    for (ReportNode *section = top->nextSibling; section != nullptr;
         section = section->nextSibling) {
        ReportNode *hit = nullptr;
        if (ReportFindInSubtree(section, "bsd name", deviceName, &hit) == 1) {
            return hit;
        }
    }
    return nullptr;
}

} // namespace

char *IdbitsCopySerial(ReportNode *root, const char *deviceName) {
    if (root == nullptr || ReportTopNode(root) == nullptr || deviceName == nullptr) {
        return nullptr;
    }
    ReportNode *hit = findDeviceNode(root, deviceName);
    if (hit == nullptr) {
        return nullptr;
    }
    char *serial = nullptr;
    if (ReportCopyNearbyValue(hit, "serial number", &serial) == 1) {
        return serial;
    }
    // Only the first hit counts: later sections are not tried when it has no serial nearby.
    if (ReportCopyNearbyValue(hit, "serial", &serial) == 1) {
        return serial;
    }
    return nullptr;
}
