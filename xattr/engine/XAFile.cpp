#include "engine/XAFile.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAOperation.h"
#include "engine/XATreeRun.h"
#include "platform/XAReachedTarget.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"
#include "snapshot/XAFileSnapshot.h"

struct XAFileObject {
    CFRuntimeBase base;
    CFStringRef path;
    CFMutableArrayRef attributes;
};

static XAFileObject *XAFileGetFields(XAFileRef file) {
    return const_cast<XAFileObject *>(file);
}

static void XAFileFinalize(CFTypeRef cf) {
    XAFileObject *file = XAFileGetFields(static_cast<XAFileRef>(cf));
    XAReleaseField(&file->path);
    XAReleaseField(&file->attributes);
}

XA_DEFINE_CLASS(XAFile);

XAFileRef XAFileCreate(CFAllocatorRef allocator) {
    auto file = CFRef<XAFileRef>::adopt(static_cast<XAFileRef>(CFRuntimeCreateInstance(
        allocator, XAFileTypeID, sizeof(XAFileObject) - sizeof(CFRuntimeBase), nullptr)));
    if (!file) {
        return nullptr;
    }
    XAFileGetFields(file.get())->attributes =
        CFArrayCreateMutable(allocator, 0, &kCFTypeArrayCallBacks);
    if (XAFileGetFields(file.get())->attributes == nullptr) {
        return nullptr;
    }
    return file.leak();
}

XAFileRef XAFileCreateWithPath(CFAllocatorRef allocator, CFStringRef path) {
    return XAFileCreateWithPath(allocator, path, allocator);
}

XAFileRef XAFileCreateWithPath(CFAllocatorRef allocator, CFStringRef path,
                               CFAllocatorRef recordAllocator) {
    return XAFileCreateWithPath(allocator, path, recordAllocator, XAFinalLink::Follow);
}

// Whether bytes name a symbolic link, by its own status.
static bool XAPathIsLink(const char *bytes) {
    struct stat status;
    return lstat(bytes, &status) == 0 && S_ISLNK(status.st_mode);
}

XAFileRef XAFileCreateWithPath(CFAllocatorRef allocator, CFStringRef path,
                               CFAllocatorRef recordAllocator, XAFinalLink link) {
    XAFileRef file = XAFileCreate(allocator);
    if (file == nullptr) {
        return nullptr;
    }
    XAFileGetFields(file)->path = static_cast<CFStringRef>(CFRetain(path));
    if (link == XAFinalLink::ActOn) {
        XAMallocHolder bytes(XACopyUTF8String(path));
        if (!bytes || XAPathIsLink(bytes.get())) {
            return file;
        }
    }
    XAFileRefreshAttributes(file, recordAllocator);
    return file;
}

void XAFileRefreshAttributes(XAFileRef file) {
    XAFileRefreshAttributes(file, CFGetAllocator(file));
}

void XAFileRefreshAttributes(XAFileRef file, CFAllocatorRef recordAllocator) {
    XAMallocHolder path(XACopyUTF8String(XAFileGetFields(file)->path));
    if (path) {
        XAFileSnapshotRead(path.get(), XAFileGetFields(file)->attributes, recordAllocator);
    }
}

CFStringRef XAFileGetPath(XAFileRef file) {
    return XAFileGetFields(file)->path;
}

CFMutableArrayRef XAFileGetAttributes(XAFileRef file) {
    return XAFileGetFields(file)->attributes;
}

void XAFilePerformOperations(XAFileRef file, CFArrayRef operations, XAOutput &output) {
    XAFilePerformOperations(file, operations, output, XAFinalLink::Follow, nullptr);
}

bool XAFilePerformOperations(XAFileRef file, CFArrayRef operations, XAOutput &output,
                             XAFinalLink link, XATreeRun *tree) {
    CFStringRef path = XAFileGetFields(file)->path;
    XAMallocHolder bytes(XACopyUTF8String(path));
    if (!bytes) {
        XAReportFailure(output, CFStringGetCStringPtr(path, kCFStringEncodingUTF8), nullptr,
                        "out of memory");
        return false;
    }
    const XAReachedTarget reached(bytes.get(), link);
    if (reached.error() != 0) {
        XAReportFailure(output, bytes.get(), nullptr, std::strerror(reached.error()));
        return false;
    }
    XAOperationsPerform(operations, reached.target(), output);
    if (tree != nullptr) {
        tree->performBelow(reached.target());
    }
    return true;
}
