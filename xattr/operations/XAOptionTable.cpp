// The table of options and the named parsers that read it.
#include "operations/XAOptionTable.h"

#include "operations/XACopyAllOperation.h"
#include "operations/XADeleteAllOperation.h"
#include "operations/XADumpOperation.h"
#include "operations/XAGetOperation.h"
#include "operations/XAGetValueOperation.h"
#include "operations/XAJSONLineOperation.h"
#include "operations/XAListNamesOperation.h"
#include "operations/XAListOperation.h"
#include "operations/XARemoveOperation.h"
#include "operations/XARestore.h"
#include "operations/XASetOperation.h"
#include "operations/XAValueSettings.h"

namespace {

// An operation row of the eight original options: the usage text names them, so no help line;
// switchBits are set in the plan when it is on the line.
constexpr XAOptionRow XAOperationRow(const char *name, const char *shortName, const char *other,
                                     int operands, int32_t layout, XAOptionCreator create,
                                     uint32_t switchBits = 0) {
    // Spellings fill the slots from the front and null marks the unused ones: --set gives "--set",
    // "-s" and two nulls, while --list uses three slots and leaves the last null. The designated
    // initializers, here and in the helpers below, must follow the order in which XAOptionRow
    // declares its members, so moving a member there means changing each of them.
    return {.kind = XAOptionKind::Operation,
            .operands = operands,
            .layout = layout,
            .switches = switchBits,
            .spellings = {name, shortName, other, nullptr},
            .create = create,
            .settle = nullptr,
            .run = nullptr,
            .help = nullptr};
}

// A setting without operands: it sets switchBits in the plan and makes nothing.
constexpr XAOptionRow XASettingRow(const char *name, const char *shortName, uint32_t switchBits,
                                   const char *help) {
    // With no create, settle or run, the switch bits are all that such a row contributes. The
    // named parsers below look rows up by a creator that is not null, so they pass over it.
    return {.kind = XAOptionKind::Setting,
            .operands = 0,
            .layout = XAOptionLayoutHuman,
            .switches = switchBits,
            .spellings = {name, shortName, nullptr, nullptr},
            .create = nullptr,
            .settle = nullptr,
            .run = nullptr,
            .help = help};
}

// An operation row beyond the usage text: its help line says what it does; switchBits are set in
// the plan when it is on the line.
constexpr XAOptionRow XAHelpedOperationRow(const char *name, const char *shortName, int operands,
                                           XAOptionCreator create, const char *help,
                                           uint32_t switchBits = 0) {
    // There is no layout to choose, so the creator is handed the human one, and no slot for a
    // third spelling. A row that needs either, such as one for a parseable variant, has to be
    // built by XAOperationRow, which in turn leaves the help line out.
    return {.kind = XAOptionKind::Operation,
            .operands = operands,
            .layout = XAOptionLayoutHuman,
            .switches = switchBits,
            .spellings = {name, shortName, nullptr, nullptr},
            .create = create,
            .settle = nullptr,
            .run = nullptr,
            .help = help};
}

// A setting with one operand: settle stores it in the plan, create (at the option's place in
// the argument loop) reports an operand that settle refused.
constexpr XAOptionRow XAOperandSettingRow(const char *name, const char *shortName,
                                          XAOptionSettler settle, XAOptionCreator create,
                                          const char *help) {
    // The operand itself is what the plan keeps, so no switch bit is set. Both functions are
    // needed: settle alone would leave a refused operand without a message, and create alone would
    // leave the plan without the value.
    return {.kind = XAOptionKind::Setting,
            .operands = 1,
            .layout = XAOptionLayoutHuman,
            .switches = 0,
            .spellings = {name, shortName, nullptr, nullptr},
            .create = create,
            .settle = settle,
            .run = nullptr,
            .help = help};
}

// The setting of a restore's root folder: its switch makes the line unusable without the
// folder, or without a stand-alone option to read it.
constexpr XAOptionRow XARootRow(const char *name, XAOptionSettler settle, const char *help) {
    // Unlike the rows of --match and --encoding this one has no create, so nothing is reported at
    // the option's place in the argument loop; the XAPlanRooted bit has to carry the fact that a
    // root was asked for.
    return {.kind = XAOptionKind::Setting,
            .operands = 1,
            .layout = XAOptionLayoutHuman,
            .switches = XAPlanRooted,
            .spellings = {name, nullptr, nullptr, nullptr},
            .create = nullptr,
            .settle = settle,
            .run = nullptr,
            .help = help};
}

// A stand-alone option with one operand, which sets switchBits in the plan.
constexpr XAOptionRow XAStandAloneRow(const char *name, XAOptionRunner run, const char *help,
                                      uint32_t switchBits) {
    // The work hangs on run instead of create, so a stand-alone option adds no operation to the
    // job through its row, and the named parsers below cannot reach it.
    return {.kind = XAOptionKind::StandAlone,
            .operands = 1,
            .layout = XAOptionLayoutHuman,
            .switches = switchBits,
            .spellings = {name, nullptr, nullptr, nullptr},
            .create = nullptr,
            .settle = nullptr,
            .run = run,
            .help = help};
}

// Row order is parser order, so a new row belongs after the ones it must not precede. Two rows may
// share a creator and differ in layout, as --list and --list-parseable do. A row whose option
// changes attributes carries XAPlanWritesAttributes, and one whose output is meant for programs
// carries XAPlanMachineOutput; a new row of either sort needs its bit here. Each help string ends
// its own line and pads the name to 17 columns so that the colons align: --no-dereference has 16
// characters and gets one space, --dump has 6 and gets eleven.
constexpr XAOptionRow kOptions[] = {
    XAOperationRow("--set", "-s", nullptr, 2, XAOptionLayoutHuman, XAJobAddSetOperation,
                   XAPlanWritesAttributes),
    XAOperationRow("--set-data", "-sd", nullptr, 2, XAOptionLayoutHuman, XAJobAddSetDataOperation,
                   XAPlanWritesAttributes),
    XAOperationRow("--copy", "-c", nullptr, 2, XAOptionLayoutHuman, XAJobAddCopyOperation,
                   XAPlanWritesAttributes),
    XAOperationRow("--list", "-ls", "-l", 0, XAOptionLayoutHuman, XAJobAddListOperation),
    XAOperationRow("--list-parseable", "-lsp", "-lp", 0, XAOptionLayoutParseable,
                   XAJobAddListOperation),
    XAOperationRow("--get", "-g", nullptr, 1, XAOptionLayoutHuman, XAJobAddGetOperation),
    XAOperationRow("--get-parseable", "-gp", nullptr, 1, XAOptionLayoutParseable,
                   XAJobAddGetOperation),
    XAOperationRow("--delete", "-d", "-rm", 1, XAOptionLayoutHuman, XAJobAddRemoveOperation,
                   XAPlanWritesAttributes),
    XAHelpedOperationRow("--get-value", "-gv", 1, XAJobAddGetValueOperation,
                         "      --get-value: [-gv] key  write the value's bytes exactly, nothing "
                         "added\n",
                         XAPlanMachineOutput),
    XAHelpedOperationRow("--dump", nullptr, 0, XAJobAddDumpOperation,
                         "           --dump:       write the attributes as a dump, last of all\n",
                         XAPlanMachineOutput),
    XAHelpedOperationRow("--list-names", "-ln", 0, XAJobAddListNamesOperation,
                         "     --list-names: [-ln] list the attribute names alone\n"),
    XAHelpedOperationRow("--copy-all", "-ca", 1, XAJobAddCopyAllOperation,
                         "       --copy-all: [-ca] path  copy every attribute of \"path\" "
                         "(user. ones without -m)\n",
                         XAPlanWritesAttributes),
    XAHelpedOperationRow("--delete-all", "-da", 0, XAJobAddDeleteAllOperation,
                         "     --delete-all: [-da] delete every attribute (user. ones without "
                         "-m)\n",
                         XAPlanWritesAttributes),
    XAStandAloneRow("--restore", XARestoreRun,
                    "        --restore:       dump  set the attributes a dump holds (-: standard "
                    "input)\n",
                    XAPlanWritesAttributes),
    XARootRow("--root", XAPlanSettleRoot,
              "           --root:       dir  restore below dir and nowhere else (with "
              "--restore)\n"),
    XAOperandSettingRow("--match", "-m", XAPlanSettleMatch, XAJobCheckMatch,
                        "          --match: [-m]  pattern  only the names that match (-: every "
                        "name)\n"),
    XAOperandSettingRow("--encoding", "-e", XAPlanSettleEncoding, XAJobCheckEncoding,
                        "       --encoding: [-e]  text|hex|base64  how values are written and "
                        "read\n"),
    XASettingRow("--recursive", "-r", XAPlanRecursive,
                 "      --recursive: [-r]  also every file below each directory, links not "
                 "followed\n"),
    XASettingRow("--no-dereference", "-nd", XAPlanNoDereference,
                 " --no-dereference: [-nd] act on symbolic links themselves\n"),
    XASettingRow(
        "--strict", nullptr, XAPlanStrict,
        "         --strict:       exit 1 after any message, 2 for an unusable command line\n"),
    XASettingRow("--json", "-J", XAPlanJSON | XAPlanMachineOutput,
                 "           --json: [-J]  one JSON line a file instead of the printed text\n"),
};

// The parser contract over the rows that create makes the operations of.
int XAOptionTableParseRowsOf(XAOptionCreator create, XAJobRef job, int count,
                             const char *const arguments[]) {
    // The creator picks the option and the spelling picks the row. For "-lp" with
    // XAJobAddListOperation, the --list row has the right creator but not the spelling, so the
    // search goes on to --list-parseable, whose parseable layout is then used. arguments[0] is
    // read without a look at count, so the caller must pass at least one argument.
    for (const XAOptionRow &row : kOptions) {
        if (row.create == create && XAOptionRowSpelledBy(row, arguments[0])) {
            // The first row that fits settles the matter: its result is returned as it is, and no
            // later row is tried.
            return XAOptionRowParse(row, job, count, arguments);
        }
    }
    // Also the answer for a spelling that the table does hold under another creator, such as
    // --dump, which none of the six named parsers accepts.
    return 0;
}

} // namespace

// The span points at the constant table itself, which lasts as long as the program, so callers may
// keep it and need not free anything.
std::span<const XAOptionRow> XAOptionTableRows() {
    return kOptions;
}

// The creator serves as the key of the lookup, so giving the --set row another creator in the
// table means changing it here too, or this parser would answer 0 to each spelling. The same holds
// for the five parsers below.
int XAJobParseSetOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRowsOf(XAJobAddSetOperation, job, count, arguments);
}

int XAJobParseSetDataOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRowsOf(XAJobAddSetDataOperation, job, count, arguments);
}

// --copy-all has a creator of its own and is therefore not accepted here.
int XAJobParseCopyOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRowsOf(XAJobAddCopyOperation, job, count, arguments);
}

// Covers two rows, six spellings in all; the row found decides between the human and the parseable
// layout.
int XAJobParseListOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRowsOf(XAJobAddListOperation, job, count, arguments);
}

// Covers --get and --get-parseable, but not --get-value, which is made by another creator.
int XAJobParseGetOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRowsOf(XAJobAddGetOperation, job, count, arguments);
}

// The option is called delete while its creator and class are called remove; --delete-all is a
// separate operation and gets 0 here.
int XAJobParseDeleteOption(XAJobRef job, int count, const char *const arguments[]) {
    return XAOptionTableParseRowsOf(XAJobAddRemoveOperation, job, count, arguments);
}

// Each create function passes the type ID of its class to XAOperationCreate, so this has to run
// before the first operation is made. A new operation class needs its call here as well as its row
// in the table. --set-data and --copy have rows of their own but no separate class in this list.
void XAOperationsRegisterClasses(void) {
    XARemoveOperationRegisterClass();
    XASetOperationRegisterClass();
    XAGetOperationRegisterClass();
    XAListOperationRegisterClass();
    XAListNamesOperationRegisterClass();
    XAGetValueOperationRegisterClass();
    XADumpOperationRegisterClass();
    XACopyAllOperationRegisterClass();
    XADeleteAllOperationRegisterClass();
    // No option row creates this class: the printing operations ask for its one instance through
    // XAJobJoinJSONLine when the plan has --json.
    XAJSONLineOperationRegisterClass();
}
