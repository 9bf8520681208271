#include "engine/XAHelpOption.h"

#include "engine/XAOutput.h"
#include "engine/XAUsage.h"
#include "operations/XAOptionTable.h"

bool XAPrintHelpOrVersion(int argc, const char *const argv[]) {
    switch (XAOptionTableProgramRequest(argc, argv)) {
    case XAProgramRequest::Help:
        XAPrintUsage();
        return true;
    case XAProgramRequest::Version:
        XAOutputPrint(XAOutputStream::Results, "xattr %s\n", XA_VERSION);
        return true;
    case XAProgramRequest::None:
        break;
    }
    return false;
}
