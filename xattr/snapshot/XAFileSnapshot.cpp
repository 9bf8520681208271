#include "snapshot/XAFileSnapshot.h"

#include <unistd.h>

#include "reading/XAAttributeReading.h"
#include "reading/XAOpenForReading.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"
#include "snapshot/XAAttribute.h"

// Appends a record for each name in list order, until the first name that does not load.
static void XAFileLoadAttributes(XAFileRef file, int descriptor) {
    XANameList names;
    if (!XAReadNameList(descriptor, &names).done()) {
        return;
    }
    CFMutableArrayRef attributes = XAFileGetAttributes(file);
    XAForEachName(names, [&](const char *name) {
        auto record = CFRef<XAAttributeRef>::adopt(XAAttributeCreate(CFGetAllocator(file)));
        if (!record || !XAAttributeLoad(record.get(), descriptor, name)) {
            return false;
        }
        return static_cast<bool>(CFArrayAppendValue(attributes, record.get()));
    });
}

void XAFileRefreshAttributes(XAFileRef file) {
    XAMallocHolder path(XACopyUTF8String(XAFileGetPath(file)));
    if (!path) {
        return;
    }
    int descriptor = XAOpenForReading(path.get());
    if (descriptor < 0) {
        return;
    }
    CFArrayRemoveAllValues(XAFileGetAttributes(file));
    XAFileLoadAttributes(file, descriptor);
    close(descriptor);
}

void XAFileSnapshotRegisterClasses(void) {
    XAAttributeRegisterClass();
}
