#include "IdbitsSerial.h"

#include "ReportSearch.h"

namespace {

ReportMatch findDeviceNode(ReportNode *root, const char *deviceName) {
    ReportNode *top = ReportTopNode(root);
    ReportMatch hit{nullptr, false};
    // Lines indented before the first section hang under the top node and are never searched.
    for (ReportNode *section = top->nextSibling; section != nullptr && hit.node == nullptr;
         section = section->nextSibling) {
        ReportMatch match = ReportFindMatch(section, "bsd name", deviceName);
        hit.node = match.node;
        hit.outOfMemory = hit.outOfMemory || match.outOfMemory;
    }
    return hit;
}

} // namespace

IdbitsFinding IdbitsFindSerial(ReportNode *root, const char *deviceName) {
    IdbitsFinding finding{nullptr, 0, root == nullptr || ReportTopNode(root) == nullptr};
    if (finding.outOfMemory || deviceName == nullptr) {
        return finding;
    }
    ReportMatch hit = findDeviceNode(root, deviceName);
    finding.outOfMemory = hit.outOfMemory;
    if (hit.node == nullptr) {
        return finding;
    }
    ReportNearbyValue nearby = ReportCopyNearbyMatch(hit.node, "serial number");
    // Only the first hit counts: later sections are not tried when it has no serial nearby.
    if (nearby.copy == nullptr && !nearby.outOfMemory) {
        nearby = ReportCopyNearbyMatch(hit.node, "serial");
    }
    finding.serial = nearby.copy;
    finding.outOfMemory = finding.outOfMemory || nearby.outOfMemory;
    return finding;
}

char *IdbitsCopySerial(ReportNode *root, const char *deviceName) {
    return IdbitsFindSerial(root, deviceName).serial;
}
