// The table of options and the parsers that read it.
#include "operations/XAOptionTable.h"

#include <cstring>
#include <optional>

#include "operations/XAGetOperation.h"
#include "operations/XAListOperation.h"
#include "operations/XARemoveOperation.h"
#include "operations/XASetOperation.h"

namespace {

constexpr XAOption kOptions[] = {
    {XAOptionParser::Set, {"--set", "-s"}, 2, XAOptionLayoutHuman, XAJobAddSetOperation},
    {XAOptionParser::SetData,
     {"--set-data", "-sd"},
     2,
     XAOptionLayoutHuman,
     XAJobAddSetDataOperation},
    {XAOptionParser::Copy, {"--copy", "-c"}, 2, XAOptionLayoutHuman, XAJobAddCopyOperation},
    {XAOptionParser::List, {"--list", "-ls", "-l"}, 0, XAOptionLayoutHuman, XAJobAddListOperation},
    {XAOptionParser::List,
     {"--list-parseable", "-lsp", "-lp"},
     0,
     XAOptionLayoutParseable,
     XAJobAddListOperation},
    {XAOptionParser::Get, {"--get", "-g"}, 1, XAOptionLayoutHuman, XAJobAddGetOperation},
    {XAOptionParser::Get,
     {"--get-parseable", "-gp"},
     1,
     XAOptionLayoutParseable,
     XAJobAddGetOperation},
    {XAOptionParser::Delete,
     {"--delete", "-d", "-rm"},
     1,
     XAOptionLayoutHuman,
     XAJobAddRemoveOperation},
};

struct XAProgramRequestRow {
    const char *spelling;
    XAProgramRequest request;
};

constexpr XAProgramRequestRow kProgramRequests[] = {
    {"--help", XAProgramRequest::Help},
    {"-h", XAProgramRequest::Help},
    {"--version", XAProgramRequest::Version},
};

bool XAOptionSpelledBy(const XAOption &option, const char *argument) {
    for (const char *spelling : option.spellings) {
        if (spelling == nullptr) {
            return false;
        }
        if (std::strcmp(spelling, argument) == 0) {
            return true;
        }
    }
    return false;
}

// The parser contract for the rows of parser, or of every row when parser is empty.
int XAOptionTableParseRows(std::optional<XAOptionParser> parser, XAJobRef job, int count,
                           const char *const arguments[]) {
    for (const XAOption &option : kOptions) {
        if ((parser && option.parser != *parser) || !XAOptionSpelledBy(option, arguments[0])) {
            continue;
        }
        const int taken = 1 + option.operands;
        if (count < taken) {
            return -1;
        }
        option.create(job, arguments, option.layout);
        return taken;
    }
    return 0;
}

} // namespace

std::span<const XAOption> XAOptionTableRows() {
    return kOptions;
}

XAProgramRequest XAOptionTableProgramRequest(int argc, const char *const argv[]) {
    if (argc != 2) {
        return XAProgramRequest::None;
    }
    for (const XAProgramRequestRow &row : kProgramRequests) {
        if (std::strcmp(row.spelling, argv[1]) == 0) {
            return row.request;
        }
    }
    return XAProgramRequest::None;
}

int XAOptionTableParse(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRows(std::nullopt, job, count, arguments);
}

int XAJobParseSetOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRows(XAOptionParser::Set, job, count, arguments);
}

int XAJobParseSetDataOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRows(XAOptionParser::SetData, job, count, arguments);
}

int XAJobParseCopyOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRows(XAOptionParser::Copy, job, count, arguments);
}

int XAJobParseListOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRows(XAOptionParser::List, job, count, arguments);
}

int XAJobParseGetOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRows(XAOptionParser::Get, job, count, arguments);
}

int XAJobParseDeleteOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRows(XAOptionParser::Delete, job, count, arguments);
}

void XAOperationsRegisterClasses(void) {
    XARemoveOperationRegisterClass();
    XASetOperationRegisterClass();
    XAGetOperationRegisterClass();
    XAListOperationRegisterClass();
}
