#include "engine/XAJob.h"

#include <cstdio>

#include "engine/XADiagnostics.h"
#include "engine/XAFile.h"
#include "engine/XAPath.h"
#include "operations/XAOptionTable.h"
#include "runtime/CFRef.h"
#include "runtime/XABudgetAllocator.h"

struct XAJobObject {
    CFRuntimeBase base;
    CFMutableArrayRef operations;
    CFMutableArrayRef files;
    XAOperationRef listOperation;
    CFAllocatorRef snapshotAllocator; // the budgeted allocator of the file entries' records
};

static XAJobObject *XAJobGetFields(XAJobRef job) {
    return const_cast<XAJobObject *>(job);
}

static void XAJobFinalize(CFTypeRef cf) {
    XAJobObject *job = XAJobGetFields(static_cast<XAJobRef>(cf));
    XAReleaseField(&job->operations);
    XAReleaseField(&job->files);
    XAReleaseField(&job->listOperation);
    XAReleaseField(&job->snapshotAllocator);
}

XA_DEFINE_CLASS(XAJob);

XAJobRef XAJobCreate(CFAllocatorRef allocator) {
    return XAJobCreateWithSnapshotBudget(allocator, kXAJobSnapshotBudget);
}

XAJobRef XAJobCreateWithSnapshotBudget(CFAllocatorRef allocator, CFIndex budget) {
    auto job = CFRef<XAJobRef>::adopt(static_cast<XAJobRef>(CFRuntimeCreateInstance(
        allocator, XAJobTypeID, sizeof(XAJobObject) - sizeof(CFRuntimeBase), nullptr)));
    if (!job) {
        return nullptr;
    }
    XAJobObject *fields = XAJobGetFields(job.get());
    fields->operations = CFArrayCreateMutable(allocator, 0, &kCFTypeArrayCallBacks);
    fields->files = CFArrayCreateMutable(allocator, 0, &kCFTypeArrayCallBacks);
    fields->snapshotAllocator = XABudgetAllocatorCreate(allocator, budget);
    if (fields->operations == nullptr || fields->files == nullptr ||
        fields->snapshotAllocator == nullptr) {
        return nullptr;
    }
    return job.leak();
}

XAJobRef XAJobCreateWithArguments(CFAllocatorRef allocator, int argc, const char *const argv[],
                                  Boolean *outOfMemory) {
    auto job = CFRef<XAJobRef>::adopt(XAJobCreate(allocator));
    if (!job) {
        XAPrintError("xattr: out of memory\n");
        if (outOfMemory != nullptr) {
            *outOfMemory = true;
        }
        return nullptr;
    }
    if (!XAJobParseArguments(job.get(), argc, argv)) {
        return nullptr;
    }
    return job.leak();
}

Boolean XAJobParseArguments(XAJobRef job, int argc, const char *const argv[]) {
    int optionCount = 0;
    int fileGroupCount = 0;
    int position = 1;
    while (position < argc) {
        int count = argc - position;
        const char *const *arguments = argv + position;
        // The table offers the position to the options in the fixed parser order.
        int result = XAOptionTableParse(job, count, arguments);
        if (result < 0) {
            break;
        }
        if (result > 0) {
            optionCount += 1;
            position += result;
            continue;
        }
        fileGroupCount += 1;
        position += XAJobParseFiles(job, count, arguments);
    }
    return optionCount > 0 && fileGroupCount > 0;
}

int XAJobParseFiles(XAJobRef job, int count, const char *const arguments[]) {
    for (int index = 0; index < count; ++index) {
        XAOutcome why;
        auto path = CFRef<CFStringRef>::adopt(XACreateResolvedPath(arguments[index], &why));
        if (!path && why.outOfMemory()) {
            XAReportFailureForBytes(arguments[index], nullptr, "out of memory");
            continue;
        }
        if (!path) {
            XAPrintError("invalid file: %s\n", arguments[index]);
            continue;
        }
        auto file = CFRef<XAFileRef>::adopt(XAFileCreateWithPath(
            CFGetAllocator(job), path.get(), XAJobGetFields(job)->snapshotAllocator));
        if (!file || !CFArrayAppendValue(XAJobGetFields(job)->files, file.get())) {
            XAReportFailureForBytes(arguments[index], nullptr, "out of memory");
        }
    }
    return count;
}

Boolean XAJobAppendOperation(XAJobRef job, XAOperationRef operation) {
    return CFArrayAppendValue(XAJobGetFields(job)->operations, operation);
}

void XAJobSetListOperation(XAJobRef job, XAOperationRef operation) {
    XAStoreField(&XAJobGetFields(job)->listOperation, operation);
}

CFArrayRef XAJobGetOperations(XAJobRef job) {
    return XAJobGetFields(job)->operations;
}
CFArrayRef XAJobGetFiles(XAJobRef job) {
    return XAJobGetFields(job)->files;
}
XAOperationRef XAJobGetListOperation(XAJobRef job) {
    return XAJobGetFields(job)->listOperation;
}

void XAJobRun(XAJobRef job) {
    XAJobObject *fields = XAJobGetFields(job);
    if (fields->listOperation != nullptr &&
        !CFArrayAppendValue(fields->operations, fields->listOperation)) {
        XAPrintError("xattr: list: out of memory\n");
    }
    CFIndex fileCount = CFArrayGetCount(fields->files);
    for (CFIndex index = 0; index < fileCount; ++index) {
        auto file = static_cast<XAFileRef>(CFArrayGetValueAtIndex(fields->files, index));
        XAFilePerformOperations(file, fields->operations);
    }
}
