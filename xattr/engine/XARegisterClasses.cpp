/*
 * Runs the registration functions of the file, snapshot, job and operation classes in one call, so
 * start-up needs only this one.
 */
#include "engine/XARegisterClasses.h"

#include "engine/XAFile.h"
#include "engine/XAJob.h"
#include "engine/XAOperation.h"
#include "operations/XAOptionTable.h"
#include "snapshot/XAFileSnapshot.h"

void XARegisterClasses(void) {
    XAFileRegisterClass();
    XAFileSnapshotRegisterClasses();
    XAJobRegisterClass();
    XAOperationsRegisterClasses(); // the nine operation classes (operations/XAOptionTable.h)
    XAOperationRegisterClass();
}
