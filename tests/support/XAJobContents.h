// What a job holds, read straight from its fields: the tests look at what the argument loop made,
// which the program itself never asks for.
#pragma once

#include "engine/XAJob.h"
#include "engine/XAJobObject.h"

// Lent, without a new reference.
inline CFArrayRef XAJobGetOperations(XAJobRef job) {
    return job->operations;
}
inline CFArrayRef XAJobGetFiles(XAJobRef job) {
    return job->files;
}
inline XAOperationRef XAJobGetListOperation(XAJobRef job) {
    return job->listOperation;
}
