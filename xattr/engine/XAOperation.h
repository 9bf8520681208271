// What all operation classes share: the perform cell with its call-back, the dispatch and the
// base finalization. Every operation instance begins its payload with XAOperationFields.
#pragma once

#include "engine/XAOutput.h"
#include "engine/XAPlan.h"
#include "platform/XAOutcome.h"
#include "platform/XATarget.h"
#include "runtime/CFArray.h"
#include "runtime/CFData.h"
#include "runtime/CFString.h"
#include "runtime/XAClassSupport.h"

typedef CFTypeRef XAOperationRef;

// The per-file action of an operation: the operation itself, the plan of the command line (the
// settings, read here rather than copied when the operation is made), the target it acts on
// (for a file of the command line, the descriptor that the run opened read-only and the bytes
// of the entry's path) and the output it prints to. Nothing reads the result.
typedef Boolean (*XAOperationPerformCallBack)(XAOperationRef operation, const XAPlan &plan,
                                              const XATarget &target, XAOutput &output);

// The shared leading payload of every operation instance.
typedef struct {
    CFRuntimeBase base;
    XAOperationPerformCallBack *perform; // a separately allocated cell, owned by the operation
    Boolean writes;                      // it writes or removes attributes (false when made)
} XAOperationFields;

XA_DECLARE_CLASS(XAOperation)

// A new instance of an operation class, instanceSize bytes in all (runtime header included),
// its payload zeroed and its perform cell holding callBack. NULL when memory fails.
CFTypeRef XAOperationCreate(CFAllocatorRef allocator, CFTypeID typeID, size_t instanceSize,
                            XAOperationPerformCallBack callBack);
// The attribute name that typedKey stands for on this platform (platform/XAPlatformXattr.h), a
// new NUL-terminated byte string that the caller frees; NULL when memory fails.
char *XAOperationCopyAttributeName(const char *typedKey);
// Qualifies typedKey to the attribute name it stands for on this platform and stores that name,
// NUL-terminated bytes kept whatever they are, in the empty field *key of an operation being
// made: done, or out of memory. The operation hands those bytes to every call it makes, and its
// finalizer frees them with XAOperationFreeKey.
XAOutcome XAOperationStoreQualifiedKey(const char *typedKey, char **key);
// Frees the key that XAOperationStoreQualifiedKey stored in *key (if any) and empties the field.
void XAOperationFreeKey(char **key);
// Allocates the perform cell of a new operation and stores callBack in it. False when the cell
// cannot be had; the operation is then unusable and its maker releases it.
Boolean XAOperationInitPerform(XAOperationRef operation, XAOperationPerformCallBack callBack);
// Marks the operation as one that writes or removes attributes: such an operation is still
// performed on a file that may be written but not read (engine/XAFile.h).
void XAOperationSetWritesAttributes(XAOperationRef operation);
Boolean XAOperationWritesAttributes(XAOperationRef operation);
// Calls the operation's call-back; false when it has no cell.
Boolean XAOperationPerform(XAOperationRef operation, const XAPlan &plan, const XATarget &target,
                           XAOutput &output);
// Performs each of operations in order on target under plan: the one way every file of a run,
// from the command line or met by a walk, is acted on. Stops once the output says the run has
// ended.
void XAOperationsPerform(CFArrayRef operations, const XAPlan &plan, const XATarget &target,
                         XAOutput &output);
// The same with only those of operations that write attributes (XAOperationWritesAttributes):
// what a file that cannot be read still gets.
void XAOperationsPerformWriting(CFArrayRef operations, const XAPlan &plan, const XATarget &target,
                                XAOutput &output);
// Frees the perform cell; every operation class's finalizer ends with it.
void XAOperationFinalize(CFTypeRef operation);
