// The whole command: the operations and file entries that the argument loop collected, and the
// single list operation.
#pragma once

#include "engine/XAOperation.h"
#include "runtime/CFArray.h"
#include "runtime/XAClassSupport.h"

typedef const struct XAJobObject *XAJobRef;

XA_DECLARE_CLASS(XAJob)

// The most that the snapshots of one job's file entries may take, their records' objects and
// buffers together. Past it their allocations fail, which ends each later snapshot silently;
// nothing reads the snapshots, so no output changes.
constexpr CFIndex kXAJobSnapshotBudget = 64L * 1024 * 1024;

// A new job with empty operations and files and no list operation, or NULL when memory fails.
// Its file entries' snapshots share kXAJobSnapshotBudget.
XAJobRef XAJobCreate(CFAllocatorRef allocator);
// The same with a snapshot budget of budget bytes.
XAJobRef XAJobCreateWithSnapshotBudget(CFAllocatorRef allocator, CFIndex budget);
// XAJobCreate and the argument loop: the filled job, or NULL when the loop took no option or no
// file (the job is then released; what the parsers printed stays printed). NULL as well when the
// job itself cannot be had: that is reported, and *outOfMemory (if given) set to true.
XAJobRef XAJobCreateWithArguments(CFAllocatorRef allocator, int argc, const char *const argv[],
                                  Boolean *outOfMemory = nullptr);
// The argument loop over argv[1..argc-1]; true when at least one option and one file were taken.
Boolean XAJobParseArguments(XAJobRef job, int argc, const char *const argv[]);
// The file rule: every argument is a file. Returns count.
int XAJobParseFiles(XAJobRef job, int count, const char *const arguments[]);

// Appends an operation to operations (retaining it). False when memory fails.
Boolean XAJobAppendOperation(XAJobRef job, XAOperationRef operation);
// Retains the new list operation (if any), releases the stored one, stores the new one.
void XAJobSetListOperation(XAJobRef job, XAOperationRef operation);
// Lent, without a new reference.
CFArrayRef XAJobGetOperations(XAJobRef job);
CFArrayRef XAJobGetFiles(XAJobRef job);
XAOperationRef XAJobGetListOperation(XAJobRef job);

// Appends the list operation to operations, then performs every operation on every file, file
// by file. A job is run once.
void XAJobRun(XAJobRef job);
