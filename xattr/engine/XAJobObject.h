// The fields of a job: the job's own file and the tests that look inside one share them; no other
// part of the program reads them.
#pragma once

#include "engine/XAJob.h"
#include "runtime/CFArray.h"
#include "runtime/CFRuntime.h"
#include "runtime/XAGrowableArray.h"

// A stand-alone option the argument loop took: its row and its place in the command line.
struct XAJobStandAloneStep {
    const XAOptionRow *row;
    const char *const *arguments;
};

struct XAJobObject {
    CFRuntimeBase base;
    CFMutableArrayRef operations;
    CFMutableArrayRef files;
    XAOperationRef listOperation;
    XAOperationRef namesOperation;    // run after the list on each file
    XAOperationRef lastOperation;     // run after the list and the names on each file
    CFAllocatorRef snapshotAllocator; // the entries' records' allocator, made with the first file
    CFIndex snapshotBudget;           // the bytes it may hand out
    const XAOptionRow *rows;          // the setup's rows, rowCount of them
    size_t rowCount;
    XAOutput *output;
    XAPlan plan;
    XAGrowableArray<XAJobStandAloneStep> standAloneSteps; // in command-line order
    Boolean standAlone; // the line has stand-alone options and neither operations nor files
};
