// What all operation classes share: the perform cell with its call-back, the dispatch and the
// base finalization. Every operation instance begins its payload with XAOperationFields.
#pragma once

#include "engine/XAOutput.h"
#include "platform/XATarget.h"
#include "runtime/CFArray.h"
#include "runtime/CFData.h"
#include "runtime/CFString.h"
#include "runtime/XAClassSupport.h"
#include "runtime/XAOutcome.h"

typedef CFTypeRef XAOperationRef;

// The per-file action of an operation: the operation itself, the target it acts on (for a file
// of the command line, the descriptor that the run opened read-only and the bytes of the entry's
// path) and the output it prints to. Nothing reads the result.
typedef Boolean (*XAOperationPerformCallBack)(XAOperationRef operation, const XATarget &target,
                                              XAOutput &output);

// The shared leading payload of every operation instance.
typedef struct {
    CFRuntimeBase base;
    XAOperationPerformCallBack *perform; // a separately allocated cell, owned by the operation
} XAOperationFields;

XA_DECLARE_CLASS(XAOperation)

// A new instance of an operation class, instanceSize bytes in all (runtime header included),
// its payload zeroed and its perform cell holding callBack. NULL when memory fails.
CFTypeRef XAOperationCreate(CFAllocatorRef allocator, CFTypeID typeID, size_t instanceSize,
                            XAOperationPerformCallBack callBack);
// The attribute name that typedKey stands for on this platform (platform/XAPlatformXattr.h), a
// new NUL-terminated byte string that the caller frees; NULL when memory fails.
char *XAOperationCopyAttributeName(const char *typedKey);
// Qualifies typedKey to the attribute name it stands for on this platform and stores that name's
// string, its bytes kept whatever they are, in the empty field *key (its new reference now held
// there): done, or out of memory.
XAOutcome XAOperationStoreQualifiedKey(CFAllocatorRef allocator, const char *typedKey,
                                       CFStringRef *key);
// The bytes of a set or delete operation's key (not NULL), newly allocated, for its call on
// target; NULL, with one line reported against the target on output, when memory fails.
char *XAOperationCopyKeyReporting(CFStringRef key, const XATarget &target, XAOutput &output);
// Allocates the perform cell of a new operation and stores callBack in it. False when the cell
// cannot be had; the operation is then unusable and its maker releases it.
Boolean XAOperationInitPerform(XAOperationRef operation, XAOperationPerformCallBack callBack);
// Calls the operation's call-back; false when it has no cell.
Boolean XAOperationPerform(XAOperationRef operation, const XATarget &target, XAOutput &output);
// Performs each of operations in order on target: the one way every file of a run, from the
// command line or met by a walk, is acted on.
void XAOperationsPerform(CFArrayRef operations, const XATarget &target, XAOutput &output);
// Frees the perform cell; every operation class's finalizer ends with it.
void XAOperationFinalize(CFTypeRef operation);
