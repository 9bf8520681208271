// The JSON line of each file, for a command with --json: the operations that print add the
// attributes they would have printed to it, and the line operation, performed after all of them
// on each file, writes the file's one line, {"file":…,"attributes":[…]}, and forgets it.
#pragma once

#include "engine/XAJob.h"

typedef const struct XAJSONLineOperationObject *XAJSONLineOperationRef;

XA_DECLARE_CLASS(XAJSONLineOperation)

// The job's line operation, stored as its last operation when first asked for; NULL when memory
// fails. showsValues: whether the printing operation that asks shows values; the line holds
// the values of its attributes when any of them does.
XAJSONLineOperationRef XAJobJoinJSONLine(XAJobRef job, bool showsValues);
// The dump operation (retained) performed on each file just before its line is written, as the
// dump runs after every other operation; it replaces the one stored before.
void XAJSONLineSetDump(XAJSONLineOperationRef line, XAOperationRef dump);
// Adds the attribute called name of target to the line of target, once however often it is
// added; its value is read when the line shows values, and written in the plan's encoding. A
// value gone since the list is passed over, one that cannot be read is reported on output.
void XAJSONLineAdd(XAJSONLineOperationRef line, const XAPlan &plan, const XATarget &target,
                   XAOutput &output, const char *name);
// The same with the value already read: length bytes at bytes.
void XAJSONLineAddValue(XAJSONLineOperationRef line, const XAPlan &plan, const XATarget &target,
                        const char *name, const uint8_t *bytes, size_t length);
