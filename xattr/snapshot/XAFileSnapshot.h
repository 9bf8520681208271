// The snapshot of a file entry's attributes, read when the entry is made.
#pragma once

#include "engine/XAFile.h"

// Rebuilds file's attributes from the file at its path; silent on every failure.
void XAFileRefreshAttributes(XAFileRef file);
// Registers the class of the snapshot's records.
void XAFileSnapshotRegisterClasses(void);
