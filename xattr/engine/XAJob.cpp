#include "engine/XAJob.h"

#include "engine/XADiagnostics.h"
#include "engine/XAFile.h"
#include "engine/XAPath.h"
#include "runtime/CFRef.h"
#include "runtime/XABudgetAllocator.h"

struct XAJobObject {
    CFRuntimeBase base;
    CFMutableArrayRef operations;
    CFMutableArrayRef files;
    XAOperationRef listOperation;
    CFAllocatorRef snapshotAllocator; // the budgeted allocator of the file entries' records
    const XAOptionRow *rows;          // the setup's rows, rowCount of them
    size_t rowCount;
    XAOutput *output;
    XAPlan plan;
    Boolean standAlone; // the line has stand-alone options and neither operations nor files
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

XAJobRef XAJobCreate(CFAllocatorRef allocator, const XAJobSetup &setup) {
    return XAJobCreateWithSnapshotBudget(allocator, setup, kXAJobSnapshotBudget);
}

XAJobRef XAJobCreateWithSnapshotBudget(CFAllocatorRef allocator, const XAJobSetup &setup,
                                       CFIndex budget) {
    auto job = CFRef<XAJobRef>::adopt(static_cast<XAJobRef>(CFRuntimeCreateInstance(
        allocator, XAJobTypeID, sizeof(XAJobObject) - sizeof(CFRuntimeBase), nullptr)));
    if (!job) {
        return nullptr;
    }
    XAJobObject *fields = XAJobGetFields(job.get());
    fields->rows = setup.rows.data();
    fields->rowCount = setup.rows.size();
    fields->output = setup.output;
    fields->plan = XAPlan{};
    fields->operations = CFArrayCreateMutable(allocator, 0, &kCFTypeArrayCallBacks);
    fields->files = CFArrayCreateMutable(allocator, 0, &kCFTypeArrayCallBacks);
    fields->snapshotAllocator = XABudgetAllocatorCreate(allocator, budget);
    if (fields->operations == nullptr || fields->files == nullptr ||
        fields->snapshotAllocator == nullptr) {
        return nullptr;
    }
    return job.leak();
}

XAMade<XAJobRef> XAJobMakeWithArguments(CFAllocatorRef allocator, const XAJobSetup &setup, int argc,
                                        const char *const argv[]) {
    auto made = XAMade<XAJobRef>::Adopting(XAJobCreate(allocator, setup));
    if (!made.done()) {
        XAPrintError(*setup.output, "xattr: out of memory\n");
        return made;
    }
    if (!XAJobParseArguments(made.object.get(), argc, argv)) {
        return XAMade<XAJobRef>::Not(XAOutcome::Refused("unusable command line"));
    }
    return made;
}

XAJobRef XAJobCreateWithArguments(CFAllocatorRef allocator, const XAJobSetup &setup, int argc,
                                  const char *const argv[]) {
    return XAJobMakeWithArguments(allocator, setup, argc, argv).object.leak();
}

static std::span<const XAOptionRow> XAJobGetRows(XAJobRef job) {
    return {XAJobGetFields(job)->rows, XAJobGetFields(job)->rowCount};
}

// How many options of each kind, and file groups, the argument loop took.
struct XAJobTaken {
    int operations = 0;
    int standAlone = 0;
    int fileGroups = 0;
};

// Counts an option of row's kind that the loop took; settings do not count.
static void XAJobCountOption(XAJobTaken *taken, const XAOptionRow &row) {
    if (row.kind == XAOptionKind::Operation) {
        taken->operations += 1;
    } else if (row.kind == XAOptionKind::StandAlone) {
        taken->standAlone += 1;
    }
}

Boolean XAJobParseArguments(XAJobRef job, int argc, const char *const argv[]) {
    XAJobObject *fields = XAJobGetFields(job);
    const std::span<const XAOptionRow> rows = XAJobGetRows(job);
    XAPlanRead(rows, argc, argv, &fields->plan);
    XAJobTaken taken;
    int position = 1;
    while (position < argc) {
        int count = argc - position;
        const char *const *arguments = argv + position;
        // The rows stand in the fixed parser order; an argument spells at most one of them.
        const XAOptionRow *row = XAOptionRowsFind(rows, arguments[0]);
        if (row == nullptr) {
            taken.fileGroups += 1;
            position += XAJobParseFiles(job, count, arguments);
            continue;
        }
        int result = XAOptionRowParse(*row, job, count, arguments);
        if (result < 0) {
            break;
        }
        XAJobCountOption(&taken, *row);
        position += result;
    }
    // A stand-alone option goes with neither operations nor files.
    const bool withFiles = taken.operations > 0 && taken.fileGroups > 0 && taken.standAlone == 0;
    fields->standAlone = taken.standAlone > 0 && taken.operations == 0 && taken.fileGroups == 0;
    const bool usable = withFiles || fields->standAlone;
    return usable && fields->plan.usable;
}

int XAJobParseFiles(XAJobRef job, int count, const char *const arguments[]) {
    XAOutput &output = XAJobGetOutput(job);
    for (int index = 0; index < count; ++index) {
        XAResolvedPath resolved = XAResolvePath(arguments[index]);
        XAPrintResolvedPathEcho(output, resolved);
        if (resolved.outcome.outOfMemory()) {
            XAReportFailure(output, arguments[index], nullptr, "out of memory");
            continue;
        }
        if (!resolved.outcome.done()) {
            XAPrintError(output, "invalid file: %s\n", arguments[index]);
            continue;
        }
        auto file = CFRef<XAFileRef>::adopt(XAFileCreateWithPath(
            CFGetAllocator(job), resolved.path.get(), XAJobGetFields(job)->snapshotAllocator));
        if (!file || !CFArrayAppendValue(XAJobGetFields(job)->files, file.get())) {
            XAReportFailure(output, arguments[index], nullptr, "out of memory");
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
XAOutput &XAJobGetOutput(XAJobRef job) {
    return *XAJobGetFields(job)->output;
}
const XAPlan &XAJobGetPlan(XAJobRef job) {
    return XAJobGetFields(job)->plan;
}

// A stand-alone command line: each operation once, on no file.
static void XAJobRunStandAlone(XAJobObject *fields) {
    CFIndex count = CFArrayGetCount(fields->operations);
    for (CFIndex index = 0; index < count; ++index) {
        XAOperationPerform(CFArrayGetValueAtIndex(fields->operations, index), XATarget::None(),
                           *fields->output);
    }
}

void XAJobRun(XAJobRef job) {
    XAJobObject *fields = XAJobGetFields(job);
    if (fields->standAlone) {
        XAJobRunStandAlone(fields);
        return;
    }
    if (fields->listOperation != nullptr &&
        !CFArrayAppendValue(fields->operations, fields->listOperation)) {
        XAPrintError(*fields->output, "xattr: list: out of memory\n");
    }
    CFIndex fileCount = CFArrayGetCount(fields->files);
    for (CFIndex index = 0; index < fileCount; ++index) {
        auto file = static_cast<XAFileRef>(CFArrayGetValueAtIndex(fields->files, index));
        XAFilePerformOperations(file, fields->operations, *fields->output);
    }
}
