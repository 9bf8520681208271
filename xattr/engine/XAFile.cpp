#include "engine/XAFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAOperation.h"
#include "engine/XATreeRun.h"
#include "platform/XAPlatformFiles.h"
#include "platform/XAReachedTarget.h"
#include "runtime/CFRef.h"
#include "snapshot/XAFileSnapshot.h"

struct XAFileObject {
    CFRuntimeBase base;
    CFStringRef path;
    CFMutableArrayRef attributes;
};

static XAFileObject *XAFileGetFields(XAFileRef file) {
    return const_cast<XAFileObject *>(file);
}

// The path's bytes as the system calls take them, lent by the path string, which keeps them
// NUL-terminated: a file entry's calls need no copy of them.
static const char *XAFileGetPathBytes(XAFileRef file) {
    return CFStringGetCStringPtr(XAFileGetFields(file)->path, kCFStringEncodingUTF8);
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
    return XAPlatformStatus(bytes, XAFinalLink::ActOn, &status).done() && S_ISLNK(status.st_mode);
}

XAFileRef XAFileCreateWithPath(CFAllocatorRef allocator, CFStringRef path,
                               CFAllocatorRef recordAllocator, XAFinalLink link) {
    XAFileRef file = XAFileCreate(allocator);
    if (file == nullptr) {
        return nullptr;
    }
    XAFileGetFields(file)->path = static_cast<CFStringRef>(CFRetain(path));
    if (link == XAFinalLink::ActOn && XAPathIsLink(XAFileGetPathBytes(file))) {
        return file;
    }
    XAFileRefreshAttributes(file, recordAllocator);
    return file;
}

void XAFileRefreshAttributes(XAFileRef file) {
    XAFileRefreshAttributes(file, CFGetAllocator(file));
}

void XAFileRefreshAttributes(XAFileRef file, CFAllocatorRef recordAllocator) {
    XAFileSnapshotRead(XAFileGetPathBytes(file), XAFileGetFields(file)->attributes,
                       recordAllocator);
}

CFStringRef XAFileGetPath(XAFileRef file) {
    return XAFileGetFields(file)->path;
}

CFMutableArrayRef XAFileGetAttributes(XAFileRef file) {
    return XAFileGetFields(file)->attributes;
}

// A file that the user may not read, reached by its path: the operations that read are not
// performed, and reported once, as for a file that cannot be opened; those that write are, as
// the kernel allows writes without read permission (a write-only file of one's own). A folder
// whose walk is asked for cannot be walked either, which is reported the same way.
static void XAFilePerformWritesOnly(CFArrayRef operations, const XAPlan &plan,
                                    const XATarget &target, XAOutput &output, XATreeRun *tree) {
    CFIndex count = CFArrayGetCount(operations);
    bool reported = false;
    for (CFIndex index = 0; index < count && !reported; ++index) {
        if (!XAOperationWritesAttributes(CFArrayGetValueAtIndex(operations, index))) {
            XAReportFailure(output, target.path(), nullptr, XAOutcome::Refusal(EACCES));
            reported = true;
        }
    }
    XAOperationsPerformWriting(operations, plan, target, output);
    if (tree != nullptr && !reported) {
        tree->reportUnreadableTop(target);
    }
}

bool XAFilePerformOperations(XAFileRef file, CFArrayRef operations, const XAPlan &plan,
                             XAOutput &output, XAReusedBuffers *buffers, XATreeRun *tree) {
    const char *bytes = XAFileGetPathBytes(file);
    const XAReachedTarget reached(bytes, plan.finalLink());
    if (reached.readRefused()) {
        XAFilePerformWritesOnly(operations, plan, reached.target(), output, tree);
        return false;
    }
    if (!reached.outcome().done()) {
        XAReportFailure(output, bytes, nullptr, reached.outcome());
        return false;
    }
    const XATarget &target = reached.target();
    XAOperationsPerform(
        operations, plan,
        buffers != nullptr ? target.readingInto(buffers, XAReadOrder::SizeFirst) : target, output);
    if (tree != nullptr) {
        tree->performBelow(reached.target());
    }
    return true;
}
