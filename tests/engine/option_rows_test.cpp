// Option rows of the three kinds, made up for the test and handed to a job as the entry point
// hands the program's own: which command lines are usable, that a setting is known to every
// operation whatever their order, that a stand-alone option runs once on no file, and the help
// line each row adds after the usage text.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/XACliCase.h"
#include "engine/XAJob.h"
#include "engine/XAOperation.h"
#include "engine/XAUsage.h"
#include "support/XAObjectTestSupport.h"
#include "support/XATableRows.h"

// An operation that notes when it is made and when it is performed.
struct XATestOperationObject {
    XAOperationFields operation;
    const char *option;
};

static void XATestOperationFinalize(CFTypeRef cf) {
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XATestOperation);

namespace {

std::vector<std::string> gEvents;

Boolean PerformTestOperation(XAOperationRef cf, const XAPlan & /*plan*/, const XATarget &target,
                             XAOutput & /*output*/) {
    const auto *operation = static_cast<const XATestOperationObject *>(cf);
    gEvents.push_back(std::string(operation->option) + " on " +
                      (target.path() != nullptr ? target.path() : "no file"));
    return false;
}

// The creator of every made-up row that makes something: notes the option, its operands and
// the plan's switches as they stand when it is made.
void CreateTestOperation(XAJobRef job, const char *const arguments[], int32_t layout) {
    std::string event = arguments[0];
    for (int operand = 1; operand <= layout; ++operand) {
        event += std::string(" ") + arguments[operand];
    }
    gEvents.push_back(event + " made with switches " + std::to_string(XAJobGetPlan(job).switches));
    auto operation = CFRef<XAOperationRef>::adopt(
        XAOperationCreate(CFGetAllocator(job), XATestOperationTypeID, sizeof(XATestOperationObject),
                          PerformTestOperation));
    ASSERT_TRUE(operation);
    const_cast<XATestOperationObject *>(static_cast<const XATestOperationObject *>(operation.get()))
        ->option = arguments[0];
    ASSERT_TRUE(XAJobAppendOperation(job, operation.get()));
}

// The run of both made-up stand-alone rows: notes the option, the operand of --alone1 and the
// plan's switches.
void RunTestStandAlone(const char *const arguments[], const XAPlan &plan, XAOutput & /*output*/) {
    std::string event = arguments[0];
    if (event == "--alone1") {
        event += std::string(" ") + arguments[1];
    }
    gEvents.push_back(event + " run with switches " + std::to_string(plan.switches));
}

// A setting whose operand must be "ok".
bool SettleLevel(XAPlan * /*plan*/, const char *const arguments[]) {
    return std::string(arguments[1]) == "ok";
}

// Rows as the first pass and the argument loop see them; the layout field carries the operand
// count to the creator, which notes the operands.
constexpr XAOptionRow kRows[] = {
    {.kind = XAOptionKind::Operation,
     .operands = 0,
     .layout = 0,
     .switches = 0,
     .spellings = {"--op"},
     .create = CreateTestOperation,
     .settle = nullptr,
     .run = nullptr,
     .help = nullptr},
    {.kind = XAOptionKind::Operation,
     .operands = 1,
     .layout = 1,
     .switches = 0,
     .spellings = {"--op1", "-o1"},
     .create = CreateTestOperation,
     .settle = nullptr,
     .run = nullptr,
     .help = "           --op1: [-o1] made up\n"},
    {.kind = XAOptionKind::Setting,
     .operands = 0,
     .layout = 0,
     .switches = 1,
     .spellings = {"--flag", "-f"},
     .create = nullptr,
     .settle = nullptr,
     .run = nullptr,
     .help = nullptr},
    {.kind = XAOptionKind::Setting,
     .operands = 1,
     .layout = 1,
     .switches = 2,
     .spellings = {"--level"},
     .create = nullptr,
     .settle = SettleLevel,
     .run = nullptr,
     .help = "         --level: ok\n"},
    {.kind = XAOptionKind::StandAlone,
     .operands = 0,
     .layout = 0,
     .switches = 0,
     .spellings = {"--alone"},
     .create = nullptr,
     .settle = nullptr,
     .run = RunTestStandAlone,
     .help = "         --alone: no files\n"},
    {.kind = XAOptionKind::StandAlone,
     .operands = 1,
     .layout = 1,
     .switches = 0,
     .spellings = {"--alone1"},
     .create = nullptr,
     .settle = nullptr,
     .run = RunTestStandAlone,
     .help = nullptr},
};

struct RowsCase {
    const char *name;
    std::vector<std::string> arguments; // after the program's name; "$D/f" is an empty file
    bool usable;
    std::vector<std::string> events; // what was made, then (when usable) what was performed
};

void PrintTo(const RowsCase &row, std::ostream *os) {
    *os << row.name;
}

const RowsCase kRowsCases[] = {
    // Operations need files, and files an operation.
    {"OperationAndFile", {"--op", "$D/f"}, true, {"--op made with switches 0", "--op on $D/f"}},
    {"OperationWithOperand",
     {"-o1", "x", "--op", "$D/f"},
     true,
     {"-o1 x made with switches 0", "--op made with switches 0", "-o1 on $D/f", "--op on $D/f"}},
    {"OperationWithoutFile", {"--op"}, false, {"--op made with switches 0"}},
    {"OperationLackingItsOperand", {"--op1"}, false, {}},
    // Settings are known before the first operation is made, wherever they stand among the
    // options; they do not count as operations; after the first file they are files.
    {"SettingAfterTheOperation",
     {"--op", "-f", "$D/f"},
     true,
     {"--op made with switches 1", "--op on $D/f"}},
    {"SettingsOfEachSide",
     {"--level", "ok", "--op", "--flag", "$D/f"},
     true,
     {"--op made with switches 3", "--op on $D/f"}},
    {"SettingAloneWithFile", {"--flag", "$D/f"}, false, {}},
    {"SettingAlone", {"-f"}, false, {}},
    {"SettingAfterTheFirstFileIsAFile",
     {"--op", "$D/f", "--flag"},
     true,
     {"--op made with switches 0", "--op on $D/f"}},
    {"SettingWithRefusedOperand",
     {"--level", "bad", "--op", "$D/f"},
     false,
     {"--op made with switches 2"}},
    {"SettingLackingItsOperand", {"--op", "--level"}, false, {"--op made with switches 0"}},
    // A stand-alone option needs neither operations nor files, and goes with settings; it makes
    // nothing, and is run once when the line is usable.
    {"StandAlone", {"--alone"}, true, {"--alone run with switches 0"}},
    {"StandAloneWithOperand",
     {"--alone1", "dump", "--alone"},
     true,
     {"--alone1 dump run with switches 0", "--alone run with switches 0"}},
    {"StandAloneWithSetting", {"--alone", "-f"}, true, {"--alone run with switches 1"}},
    {"StandAloneWithFile", {"--alone", "$D/f"}, false, {}},
    {"StandAloneWithOperation", {"--alone", "--op", "$D/f"}, false, {"--op made with switches 0"}},
};

class Rows : public testing::TestWithParam<RowsCase> {
  protected:
    static void SetUpTestSuite() {
        xatest::RegisterClassesOnce();
        if (XATestOperationTypeID == kCFRuntimeNotATypeID) {
            XATestOperationRegisterClass();
        }
    }
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        dir_.file("f");
        gEvents.clear();
    }
    xatest::TempDir dir_;
};

TEST_P(Rows, MakeAndRun) {
    const RowsCase &row = GetParam();
    std::vector<std::string> words = {"xattr"};
    for (const std::string &argument : row.arguments) {
        words.push_back(xatest::Expand(argument, dir_.path()));
    }
    std::vector<const char *> argv;
    argv.reserve(words.size());
    for (const std::string &word : words) {
        argv.push_back(word.c_str());
    }
    xatest::OutputCapture output;
    const XAJobSetup setup = {kRows, &output.output()};
    auto job = CFRef<XAJobRef>::adopt(XAJobCreateWithArguments(
        kCFAllocatorDefault, setup, static_cast<int>(argv.size()), argv.data()));
    EXPECT_EQ(static_cast<bool>(job), row.usable);
    if (job) {
        XAJobRun(job.get());
    }
    std::vector<std::string> expected;
    expected.reserve(row.events.size());
    for (const std::string &event : row.events) {
        expected.push_back(xatest::Expand(event, dir_.path()));
    }
    EXPECT_EQ(gEvents, expected);
}

INSTANTIATE_TEST_SUITE_P(MadeUp, Rows, testing::ValuesIn(kRowsCases), xatest::RowName);

// The snapshots' allocator comes with the first file: a stand-alone line, which has none,
// makes neither it nor the relief that goes with it.
TEST_F(Rows, OnlyALineWithFilesMakesTheSnapshotAllocator) {
    const std::string file = dir_.path() + "/f";
    const struct {
        std::vector<const char *> argv;
        bool allocator;
    } lines[] = {{{"xattr", "--alone1", "dump", "-f"}, false},
                 {{"xattr", "--op", file.c_str()}, true}};
    for (const auto &line : lines) {
        xatest::OutputCapture output;
        const XAJobSetup setup = {kRows, &output.output()};
        auto job = CFRef<XAJobRef>::adopt(XAJobCreateWithArguments(
            kCFAllocatorDefault, setup, static_cast<int>(line.argv.size()), line.argv.data()));
        ASSERT_TRUE(job) << line.argv[1];
        EXPECT_EQ(job.get()->snapshotAllocator != nullptr, line.allocator) << line.argv[1];
    }
}

// The help text is the usage text and then the help line of each row that has one, in order.
TEST(RowsHelp, UsageThenTheLinesOfTheRows) {
    xatest::OutputCapture usage;
    XAPrintUsage(usage.output());
    xatest::OutputCapture help;
    XAPrintHelp(help.output(), kRows);
    EXPECT_EQ(help.results(), usage.results() + "           --op1: [-o1] made up\n" +
                                  "         --level: ok\n" + "         --alone: no files\n");
}

} // namespace
