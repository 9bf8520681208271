#include "engine/XAJob.h"

#include <new>
#include <optional>

#include "engine/XADiagnostics.h"
#include "engine/XAFile.h"
#include "engine/XAJobObject.h"
#include "engine/XAPath.h"
#include "engine/XATreeRun.h"
#include "runtime/CFRef.h"
#include "runtime/XABudgetAllocator.h"
#include "runtime/XAMemory.h"
#include "runtime/XAReusedBuffers.h"
#include "runtime/XAString.h"

static XAJobObject *XAJobGetFields(XAJobRef job) {
    return const_cast<XAJobObject *>(job);
}

// When memory the run needs has run short (runtime/XAMemory.h): the file entries' snapshots,
// which nothing reads, are released, so that the allocation that failed can be tried again.
// Their records go back to the snapshot allocator, whose chunks go with the last of them.
static void XAJobReleaseSnapshots(void *info) {
    const XAJobObject *job = static_cast<const XAJobObject *>(info);
    for (CFIndex index = 0; index < CFArrayGetCount(job->files); ++index) {
        auto file = static_cast<XAFileRef>(CFArrayGetValueAtIndex(job->files, index));
        CFArrayRemoveAllValues(XAFileGetAttributes(file));
    }
}

static void XAJobFinalize(CFTypeRef cf) {
    XAJobObject *job = XAJobGetFields(static_cast<XAJobRef>(cf));
    XAMemoryClearRelief(job);
    XAReleaseField(&job->operations);
    XAReleaseField(&job->files);
    XAReleaseField(&job->listOperation);
    XAReleaseField(&job->snapshotAllocator);
    XAReleaseField(&job->namesOperation);
    XAReleaseField(&job->lastOperation);
    job->plan.~XAPlan();
    job->standAloneSteps.~XAGrowableArray();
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
    new (&fields->plan) XAPlan();
    new (&fields->standAloneSteps) XAGrowableArray<XAJobStandAloneStep>();
    fields->snapshotBudget = budget;
    fields->operations = CFArrayCreateMutable(allocator, 0, &kCFTypeArrayCallBacks);
    fields->files = CFArrayCreateMutable(allocator, 0, &kCFTypeArrayCallBacks);
    if (fields->operations == nullptr || fields->files == nullptr) {
        return nullptr;
    }
    return job.leak();
}

// The snapshot allocator, made with the first file, and with it the relief that releases the
// snapshots: a line without files (a stand-alone one) has neither. False when memory fails.
static bool XAJobPrepareSnapshots(XAJobObject *fields) {
    if (fields->snapshotAllocator != nullptr) {
        return true;
    }
    fields->snapshotAllocator =
        XABudgetAllocatorCreate(CFGetAllocator(fields), fields->snapshotBudget);
    if (fields->snapshotAllocator == nullptr) {
        return false;
    }
    XAMemorySetRelief(XAJobReleaseSnapshots, fields);
    return true;
}

XAMade<XAJobRef> XAJobMakeWithArguments(CFAllocatorRef allocator, const XAJobSetup &setup, int argc,
                                        const char *const argv[]) {
    auto made = XAMade<XAJobRef>::Adopting(XAJobCreate(allocator, setup));
    if (!made.done()) {
        XAReportFailure(*setup.output, nullptr, nullptr, XAOutcome::OutOfMemory());
        return made;
    }
    const bool usable = XAJobParseArguments(made.object.get(), argc, argv);
    // A setting short of memory has said so at its place; the line may be usable all the same.
    if (XAJobGetPlan(made.object.get()).outOfMemory) {
        return XAMade<XAJobRef>::Not(XAOutcome::OutOfMemory());
    }
    if (!usable) {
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

// Counts an option of row's kind that the loop took, at arguments; settings do not count. A
// stand-alone option is kept for the run, or reported when memory fails.
static void XAJobTakeOption(XAJobObject *fields, XAJobTaken *taken, const XAOptionRow &row,
                            const char *const arguments[]) {
    if (row.kind == XAOptionKind::Operation) {
        taken->operations += 1;
        return;
    }
    if (row.kind != XAOptionKind::StandAlone) {
        return;
    }
    taken->standAlone += 1;
    if (!fields->standAloneSteps.append({&row, arguments})) {
        XAReportFailure(*fields->output, arguments[0], row.operands > 0 ? arguments[1] : nullptr,
                        XAOutcome::OutOfMemory());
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
        XAJobTakeOption(fields, &taken, *row, arguments);
        position += result;
    }
    // A stand-alone option goes with neither operations nor files.
    const bool withFiles = taken.operations > 0 && taken.fileGroups > 0 && taken.standAlone == 0;
    fields->standAlone = taken.standAlone > 0 && taken.operations == 0 && taken.fileGroups == 0;
    const bool usable = withFiles || fields->standAlone;
    const bool rootRead = !fields->plan.has(XAPlanRooted) || fields->standAlone;
    return usable && rootRead && fields->plan.usable;
}

int XAJobParseFiles(XAJobRef job, int count, const char *const arguments[]) {
    XAOutput &output = XAJobGetOutput(job);
    const XAFinalLink link = XAJobGetPlan(job).finalLink();
    const bool snapshots = XAJobPrepareSnapshots(XAJobGetFields(job));
    for (int index = 0; index < count; ++index) {
        XAResolvedPath resolved = XAResolvePath(arguments[index], link);
        XAPrintResolvedPathEcho(output, XAJobGetPlan(job), resolved);
        if (resolved.outcome.outOfMemory()) {
            XAReportFailure(output, arguments[index], nullptr, XAOutcome::OutOfMemory());
            continue;
        }
        if (!resolved.outcome.done()) {
            XAPrintError(output, "invalid file: %s\n", arguments[index]);
            continue;
        }
        auto file = CFRef<XAFileRef>::adopt(
            snapshots ? XAFileCreateWithPath(CFGetAllocator(job), resolved.path.get(),
                                             XAJobGetFields(job)->snapshotAllocator, link)
                      : nullptr);
        if (!file || !CFArrayAppendValue(XAJobGetFields(job)->files, file.get())) {
            XAReportFailure(output, arguments[index], nullptr, XAOutcome::OutOfMemory());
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

void XAJobSetNamesOperation(XAJobRef job, XAOperationRef operation) {
    XAStoreField(&XAJobGetFields(job)->namesOperation, operation);
}

void XAJobSetLastOperation(XAJobRef job, XAOperationRef operation) {
    XAStoreField(&XAJobGetFields(job)->lastOperation, operation);
}

XAOperationRef XAJobGetLastOperation(XAJobRef job) {
    return XAJobGetFields(job)->lastOperation;
}
XAOutput &XAJobGetOutput(XAJobRef job) {
    return *XAJobGetFields(job)->output;
}
const XAPlan &XAJobGetPlan(XAJobRef job) {
    return XAJobGetFields(job)->plan;
}

// A stand-alone command line: the run of each stand-alone option once, in command-line order.
static void XAJobRunStandAlone(XAJobObject *fields) {
    for (size_t index = 0; index < fields->standAloneSteps.count(); ++index) {
        const XAJobStandAloneStep &step = fields->standAloneSteps[index];
        step.row->run(step.arguments, fields->plan, *fields->output);
    }
}

// Whether a walk gives a regular file a descriptor of its own where it can. A lone operation
// that is not the list (one set or delete, measured) costs less through the calls that name
// the file, one call a file; several calls a file share the one open of a descriptor.
static XAEntryOpening XAJobWalkOpening(const XAJobObject *fields) {
    bool lone = CFArrayGetCount(fields->operations) == 1 && fields->listOperation == nullptr &&
                fields->namesOperation == nullptr && fields->lastOperation == nullptr;
    return lone ? XAEntryOpening::CallsAlone : XAEntryOpening::DescriptorWhereUseful;
}

void XAJobRun(XAJobRef job) {
    XAJobObject *fields = XAJobGetFields(job);
    if (fields->standAlone) {
        XAJobRunStandAlone(fields);
        return;
    }
    if (fields->listOperation != nullptr &&
        !CFArrayAppendValue(fields->operations, fields->listOperation)) {
        XAReportFailure(*fields->output, "list", nullptr, XAOutcome::OutOfMemory());
    }
    for (XAOperationRef slot : {fields->namesOperation, fields->lastOperation}) {
        if (slot != nullptr && !CFArrayAppendValue(fields->operations, slot)) {
            XAReportFailure(*fields->output, nullptr, nullptr, XAOutcome::OutOfMemory());
        }
    }
    // A command that only reads has done all it can for a reader that has gone.
    fields->output->setEndsWhenReaderGoes(!fields->plan.has(XAPlanWritesAttributes));
    std::optional<XATreeRun> tree;
    if (fields->plan.has(XAPlanRecursive)) {
        tree.emplace(fields->operations, fields->plan, *fields->output, XAJobWalkOpening(fields));
    }
    XAReusedBuffers buffers;
    CFIndex fileCount = CFArrayGetCount(fields->files);
    for (CFIndex index = 0; index < fileCount && !fields->output->ended(); ++index) {
        auto file = static_cast<XAFileRef>(CFArrayGetValueAtIndex(fields->files, index));
        (void)XAFilePerformOperations(file, fields->operations, fields->plan, *fields->output,
                                      &buffers, tree ? &*tree : nullptr);
    }
}
