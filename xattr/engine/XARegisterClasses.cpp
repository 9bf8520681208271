#include "engine/XARegisterClasses.h"

#include "engine/XAFile.h"
#include "engine/XAJob.h"
#include "engine/XAOperation.h"
#include "operations/XAGetOperation.h"
#include "operations/XAListOperation.h"
#include "operations/XARemoveOperation.h"
#include "operations/XASetOperation.h"
#include "snapshot/XAAttribute.h"

void XARegisterClasses(void) {
    XAFileRegisterClass();
    XAAttributeRegisterClass();
    XAJobRegisterClass();
    XARemoveOperationRegisterClass();
    XASetOperationRegisterClass();
    XAGetOperationRegisterClass();
    XAListOperationRegisterClass();
    XAOperationRegisterClass();
}
