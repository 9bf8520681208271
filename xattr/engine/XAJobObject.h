// The fields of a job: the job's own file and the tests that look inside one share them; no other
// part of the program reads them.
#pragma once

#include "engine/XAJob.h"
#include "runtime/CFArray.h"
#include "runtime/CFRuntime.h"

struct XAJobObject {
    CFRuntimeBase base;
    CFMutableArrayRef operations;
    CFMutableArrayRef files;
    XAOperationRef listOperation;
    XAOperationRef lastOperation;     // run after the list on each file
    CFAllocatorRef snapshotAllocator; // the budgeted allocator of the file entries' records
    const XAOptionRow *rows;          // the setup's rows, rowCount of them
    size_t rowCount;
    XAOutput *output;
    XAPlan plan;
    Boolean standAlone; // the line has stand-alone options and neither operations nor files
};
