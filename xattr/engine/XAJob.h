// The whole command: the operations and file entries that the argument loop collected, the
// single list operation, and the plan of its settings.
#pragma once

#include <span>

#include "engine/XAOperation.h"
#include "engine/XAOptionRow.h"
#include "engine/XAOutput.h"
#include "engine/XAPlan.h"
#include "reading/XAMade.h"
#include "runtime/CFArray.h"
#include "runtime/XAClassSupport.h"

typedef const struct XAJobObject *XAJobRef;

XA_DECLARE_CLASS(XAJob)

// What the entry point hands every job: the option rows that the argument loop offers each
// position to, in their order, and the output that the job and everything it holds print to.
// Both outlive the job.
struct XAJobSetup {
    std::span<const XAOptionRow> rows;
    XAOutput *output;
};

// The most that the snapshots of one job's file entries may take, their records' objects and
// buffers together. Past it their allocations fail, which ends each later snapshot silently;
// nothing reads the snapshots, so no output changes.
constexpr CFIndex kXAJobSnapshotBudget = 64L * 1024 * 1024;

// A new job with empty operations and files, no list operation and an empty plan, or NULL when
// memory fails. Its file entries' snapshots share kXAJobSnapshotBudget, and give way to what
// the user asked for: when memory needed elsewhere runs short, they are released and no more
// are read (runtime/XAMemory.h; the job is the relief of its account until it goes).
XAJobRef XAJobCreate(CFAllocatorRef allocator, const XAJobSetup &setup);
// The same with a snapshot budget of budget bytes.
XAJobRef XAJobCreateWithSnapshotBudget(CFAllocatorRef allocator, const XAJobSetup &setup,
                                       CFIndex budget);
// XAJobCreate and the argument loop: the filled job; or none, Refused when the command line is
// unusable (the job is then released; what the parsers printed stays printed), or OutOfMemory
// when the job itself cannot be had, which is reported, or a setting could not keep its
// operands, which that setting reported.
XAMade<XAJobRef> XAJobMakeWithArguments(CFAllocatorRef allocator, const XAJobSetup &setup, int argc,
                                        const char *const argv[]);
// The job of XAJobMakeWithArguments, or NULL.
XAJobRef XAJobCreateWithArguments(CFAllocatorRef allocator, const XAJobSetup &setup, int argc,
                                  const char *const argv[]);
// The first pass over argv[1..argc-1] into the job's plan, then the argument loop. True when
// the line is usable: at least one operation and one file, or at least one stand-alone option
// and neither; settings go with either and do not count on their own.
Boolean XAJobParseArguments(XAJobRef job, int argc, const char *const argv[]);
// The file rule: every argument is a file. Returns count.
int XAJobParseFiles(XAJobRef job, int count, const char *const arguments[]);

// Appends an operation to operations (retaining it). False when memory fails.
Boolean XAJobAppendOperation(XAJobRef job, XAOperationRef operation);
// Retains the new list operation (if any), releases the stored one, stores the new one.
void XAJobSetListOperation(XAJobRef job, XAOperationRef operation);
// The same for the operation that runs after the list on each file, before the last one.
void XAJobSetNamesOperation(XAJobRef job, XAOperationRef operation);
// The same for the operation that runs last of all on each file, after the list.
void XAJobSetLastOperation(XAJobRef job, XAOperationRef operation);
// The operation stored to run last on each file, lent, or NULL.
XAOperationRef XAJobGetLastOperation(XAJobRef job);
// The output that the job's parts print to.
XAOutput &XAJobGetOutput(XAJobRef job);
// The settings of the command line, known before the argument loop begins.
const XAPlan &XAJobGetPlan(XAJobRef job);

// Appends the list operation, the names operation and then the last operation to operations,
// then performs every operation on every file, file by file; a stand-alone command line has its
// operations performed once each, on no file. A job is run once.
void XAJobRun(XAJobRef job);
