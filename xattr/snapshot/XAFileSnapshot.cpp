#include "snapshot/XAFileSnapshot.h"

#include <unistd.h>

#include "platform/XAOpenForReading.h"
#include "platform/XATarget.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFRef.h"
#include "snapshot/XAAttribute.h"

// Appends a record for each name in list order, until the first name that does not load.
static void XAFileSnapshotLoad(int descriptor, CFMutableArrayRef attributes,
                               CFAllocatorRef recordAllocator) {
    XANameList names;
    if (!XAReadNameList(XATarget::OnDescriptor(descriptor, nullptr), &names).done()) {
        return;
    }
    XAForEachName(names, [&](const char *name) {
        auto record = CFRef<XAAttributeRef>::adopt(XAAttributeCreate(recordAllocator));
        if (!record || !XAAttributeLoad(record.get(), descriptor, name)) {
            return false;
        }
        return static_cast<bool>(CFArrayAppendValue(attributes, record.get()));
    });
}

void XAFileSnapshotRead(const char *path, CFMutableArrayRef attributes,
                        CFAllocatorRef recordAllocator) {
    int descriptor = XAOpenForReading(path);
    if (descriptor < 0) {
        return;
    }
    CFArrayRemoveAllValues(attributes);
    XAFileSnapshotLoad(descriptor, attributes, recordAllocator);
    close(descriptor);
}

void XAFileSnapshotRegisterClasses(void) {
    XAAttributeRegisterClass();
}
