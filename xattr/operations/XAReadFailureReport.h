// The one line that a read of get or list writes when it fails, so that a file whose names or
// value cannot be read never passes for a file without them.
#pragma once

#include "engine/XAOutput.h"
#include "platform/XAOutcome.h"

// Reports outcome, the result of reading the name list (name NULL) or the value of the
// attribute called name on the file at path (bytes), as "xattr: <file>[: <name>]: <reason>" on
// output. A read that merely found nothing (done, empty, or an attribute gone since it was
// listed) writes nothing.
void XAReportReadFailure(XAOutput &output, const char *path, const char *name, XAOutcome outcome);
