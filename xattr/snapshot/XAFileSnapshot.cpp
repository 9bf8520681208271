#include "snapshot/XAFileSnapshot.h"

#include <unistd.h>

#include "reading/XAAttributeReading.h"
#include "reading/XAOpenForReading.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"
#include "snapshot/XAAttribute.h"

// Appends a record for each name in list order, until the first name that does not load.
static void XAFileLoadAttributes(XAFileRef file, int descriptor, CFAllocatorRef recordAllocator) {
    XANameList names;
    if (!XAReadNameList(descriptor, &names).done()) {
        return;
    }
    CFMutableArrayRef attributes = XAFileGetAttributes(file);
    XAForEachName(names, [&](const char *name) {
        auto record = CFRef<XAAttributeRef>::adopt(XAAttributeCreate(recordAllocator));
        if (!record || !XAAttributeLoad(record.get(), descriptor, name)) {
            return false;
        }
        return static_cast<bool>(CFArrayAppendValue(attributes, record.get()));
    });
}

void XAFileRefreshAttributes(XAFileRef file) {
    XAFileRefreshAttributes(file, CFGetAllocator(file));
}

void XAFileRefreshAttributes(XAFileRef file, CFAllocatorRef recordAllocator) {
    XAMallocHolder path(XACopyUTF8String(XAFileGetPath(file)));
    if (!path) {
        return;
    }
    int descriptor = XAOpenForReading(path.get());
    if (descriptor < 0) {
        return;
    }
    CFArrayRemoveAllValues(XAFileGetAttributes(file));
    XAFileLoadAttributes(file, descriptor, recordAllocator);
    close(descriptor);
}

void XAFileSnapshotRegisterClasses(void) {
    XAAttributeRegisterClass();
}
