#include "snapshot/XAFileSnapshot.h"

#include "platform/XAReachedTarget.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFRef.h"
#include "runtime/XAMemory.h"
#include "runtime/XAReusedBuffers.h"
#include "snapshot/XAAttribute.h"

// Appends a record for each name in list order, until the first name that does not load.
static void XAFileSnapshotLoad(const XATarget &target, CFMutableArrayRef attributes,
                               CFAllocatorRef recordAllocator) {
    XANameList names;
    if (!XAReadNameList(target, &names).done()) {
        return;
    }
    XAForEachName(names, [&](const char *name) {
        auto record =
            CFRef<XAAttributeRef>::adopt(XAAttributeCreateLoaded(recordAllocator, target, name));
        if (!record) {
            return false;
        }
        return static_cast<bool>(CFArrayAppendValue(attributes, record.get()));
    });
}

// Where every snapshot's name list is read: one buffer, grown to the longest list and kept for
// the run (the values go straight into their records). At file scope, as a function's own
// static would need the C++ library's guard.
static XAReusedBuffers gXAFileSnapshotBuffers;

void XAFileSnapshotRead(const char *path, CFMutableArrayRef attributes,
                        CFAllocatorRef recordAllocator) {
    // Once memory the run needs has run short, the snapshots give way: none is read any more.
    if (XAMemoryRefusesExpendable()) {
        CFArrayRemoveAllValues(attributes);
        return;
    }
    const XAReachedTarget reached(path, XAFinalLink::Follow);
    if (!reached.outcome().done()) {
        return;
    }
    CFArrayRemoveAllValues(attributes);
    XAFileSnapshotLoad(
        reached.target().readingInto(&gXAFileSnapshotBuffers, XAReadOrder::SizeFirst), attributes,
        recordAllocator);
}

void XAFileSnapshotRegisterClasses(void) {
    XAAttributeRegisterClass();
}
