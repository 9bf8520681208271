// The size-then-read of names and values on real files, with the faults of
// support/XAFaultXattr.h: what grows between its size query and its read is asked for again and
// read with room to spare, and at last with the kernel's largest size, by get, list, the
// snapshot and --copy alike; a name too long
// for the system is not retried; a read that fails is reported by get, list and --copy and kept
// quiet by the snapshot.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cerrno>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/XAFile.h"
#include "operations/XAGetOperation.h"
#include "operations/XAListOperation.h"
#include "operations/XAOptionTable.h"
#include "operations/XASetOperation.h"
#include "reading/XAAttributeReading.h"
#include "reading/support/XAFaultXattr.h"
#include "reading/support/XAReadStorage.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAReusedBuffers.h"
#include "runtime/XAString.h"
#include "snapshot/XAAttribute.h"
#include "support/XAAttributeContents.h"
#include "support/XAJobContents.h"
#include "support/XAObjectTestSupport.h"
#include "support/XATableRows.h"

namespace {

using xatest::CallFaults;

// How what is read changes after each size query: by a little (a value two bytes longer, one
// name more), or by more than its double, which outruns a read with room to spare.
enum class Growth { Little, MoreThanDouble };

class ReadFaults : public xatest::OperationTargetTest {
  protected:
    void SetUp() override {
        OperationTargetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(xatest::SetXattr(file_, "user.k", value_));
    }
    void TearDown() override {
        xatest::ClearCallFaults();
        OperationTargetTest::TearDown();
    }
    // The value of user.k grows after each of the next times size queries.
    void GrowValue(int times, Growth growth) {
        CallFaults &faults = xatest::ValueCallFaults();
        faults.growths = times;
        faults.grow = [this, growth](int descriptor) {
            value_ = growth == Growth::Little ? value_ + "++" : value_ + value_ + "+";
            ASSERT_EQ(fsetxattr(descriptor, "user.k", value_.data(), value_.size(), 0), 0);
        };
    }
    // Names are added to the list after each of the next times size queries of the list.
    void GrowNameList(int times, Growth growth) {
        CallFaults &faults = xatest::ListCallFaults();
        faults.growths = times;
        faults.grow = [this, growth](int descriptor) {
            // Sizes through the path: the descriptor's calls are the ones counted.
            ssize_t before = listxattr(file_.c_str(), nullptr, 0);
            do {
                std::string name = "user.n" + std::to_string(added_.size());
                ASSERT_EQ(fsetxattr(descriptor, name.c_str(), "n", 1, 0), 0);
                added_.insert(name);
            } while (growth == Growth::MoreThanDouble &&
                     listxattr(file_.c_str(), nullptr, 0) <= 2 * before);
        };
    }
    std::set<std::string> Names(const XANameList &list) {
        std::set<std::string> names;
        XAForEachName(list, [&](const char *name) { return names.insert(name).second; });
        return names;
    }

    std::string value_ = "v";
    std::set<std::string> added_;
};

// How a read fares against what changes under it: the size queries it makes, and what it ends
// with (the whole of what is there when it reads, or the phrase it gives up with).
struct GrowthRow {
    const char *name;
    Growth growth;
    int growths;     // how many size queries are followed by growth
    int readError;   // every read fails with this errno when not 0
    int sizeQueries; // the queries the reader makes
    bool givesUp;    // it ends Refused rather than with what is there
};

void PrintTo(const GrowthRow &row, std::ostream *os) {
    *os << row.name;
}

const GrowthRow kGrowthRows[] = {
    // A buffer found too small once is asked for again, with room to spare.
    {"GrewOnce", Growth::Little, 1, 0, 2, false},
    // What grows a little after every query fits the room the second try leaves.
    {"GrowsALittleEveryTime", Growth::Little, 1000, 0, 2, false},
    // What outruns every read with room to spare is read whole by the last try, which reads
    // the kernel's largest list or value without a query.
    {"OutrunsEveryRoomToSpare", Growth::MoreThanDouble, 1000, 0, XAReadAttempts - 1, false},
    // Only a read that finds even that too small (which Linux never does) gives up.
    {"TooSmallEvenAtTheMaximum", Growth::Little, 0, ERANGE, XAReadAttempts - 1, true},
};

// The rows run on each place a read may put what it reads.
using GrowthParameters = std::tuple<GrowthRow, xatest::Storage>;

std::string GrowthName(const testing::TestParamInfo<GrowthParameters> &info) {
    return std::string(std::get<0>(info.param).name) + xatest::StorageName(std::get<1>(info.param));
}

class ValueGrowths : public ReadFaults, public testing::WithParamInterface<GrowthParameters> {};

TEST_P(ValueGrowths, ValueIsReadWholeOrGivenUp) {
    const auto &[row, storage] = GetParam();
    xatest::ReadStorage place(storage);
    GrowValue(row.growths, row.growth);
    xatest::ValueCallFaults().readError = row.readError;
    XAValue value;
    place.prepare(&value);
    XAOutcome outcome = XAReadValue(place.target(target()), "user.k", 0, 0, &value);
    EXPECT_EQ(xatest::ValueCallFaults().sizeQueries, row.sizeQueries);
    if (row.givesUp) {
        EXPECT_EQ(outcome.kind, XAOutcomeKind::Refused);
        EXPECT_STREQ(outcome.reason(), "value kept growing while it was read");
        EXPECT_EQ(value.length, 0);
        return;
    }
    ASSERT_TRUE(outcome.done()) << outcome.reason();
    EXPECT_NE(value_, "v");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(value.data()),
                          static_cast<size_t>(value.length)),
              value_);
}

INSTANTIATE_TEST_SUITE_P(Reading, ValueGrowths,
                         testing::Combine(testing::ValuesIn(kGrowthRows),
                                          testing::Values(xatest::Storage::OwnBlock,
                                                          xatest::Storage::SizeFirstBuffers,
                                                          xatest::Storage::CallersRoom)),
                         GrowthName);

// A name list has no caller's room.
class NameListGrowths : public ReadFaults, public testing::WithParamInterface<GrowthParameters> {};

TEST_P(NameListGrowths, NameListIsReadWholeOrGivenUp) {
    const auto &[row, storage] = GetParam();
    xatest::ReadStorage place(storage);
    GrowNameList(row.growths, row.growth);
    xatest::ListCallFaults().readError = row.readError;
    XANameList list;
    XAOutcome outcome = XAReadNameList(place.target(target()), &list);
    EXPECT_EQ(xatest::ListCallFaults().sizeQueries, row.sizeQueries);
    if (row.givesUp) {
        EXPECT_EQ(outcome.kind, XAOutcomeKind::Refused);
        EXPECT_STREQ(outcome.reason(), "name list kept growing while it was read");
        return;
    }
    ASSERT_TRUE(outcome.done()) << outcome.reason();
    std::set<std::string> expected = added_;
    expected.insert("user.k");
    EXPECT_GT(expected.size(), 1u);
    EXPECT_EQ(Names(list), expected);
}

INSTANTIATE_TEST_SUITE_P(Reading, NameListGrowths,
                         testing::Combine(testing::ValuesIn(kGrowthRows),
                                          testing::Values(xatest::Storage::OwnBlock,
                                                          xatest::Storage::SizeFirstBuffers)),
                         GrowthName);

// The reads of a walk, into buffers it reuses, meet what outruns every room to spare the same
// way: the last try reads with the kernel's largest size and gets the whole of it.
TEST_F(ReadFaults, ReusedBuffersReadWhatOutrunsEveryRoom) {
    value_ = std::string(300, 'v');
    ASSERT_EQ(setxattr(file_.c_str(), "user.k", value_.data(), value_.size(), 0), 0);
    XAReusedBuffers buffers;
    const XATarget reusing = target().readingInto(&buffers);
    GrowValue(1000, Growth::MoreThanDouble);
    XAValue value;
    XAOutcome read = XAReadValue(reusing, "user.k", 0, 0, &value);
    ASSERT_TRUE(read.done()) << read.reason();
    EXPECT_GT(value_.size(), 600u); // it grew past the room that its first size query asked for
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(value.data()),
                          static_cast<size_t>(value.length)),
              value_);

    GrowNameList(1000, Growth::MoreThanDouble);
    for (int n = 0; n < 60; ++n) {
        std::string name = "user.first" + std::to_string(n);
        ASSERT_EQ(setxattr(file_.c_str(), name.c_str(), "f", 1, 0), 0);
        added_.insert(name);
    }
    XANameList list;
    XAOutcome listed = XAReadNameList(reusing, &list);
    ASSERT_TRUE(listed.done()) << listed.reason();
    std::set<std::string> expected = added_;
    expected.insert("user.k");
    EXPECT_EQ(Names(list), expected);
}

// ERANGE from the size query itself says the name is too long, and asking again cannot help;
// nor can it for a read that fails for another reason.
TEST_F(ReadFaults, OnlyGrowthIsTriedAgain) {
    XAValue value;
    XAOutcome tooLong =
        XAReadValue(target(), ("user." + std::string(251, 'n')).c_str(), 0, 0, &value);
    EXPECT_EQ(tooLong.kind, XAOutcomeKind::Failed);
    EXPECT_EQ(tooLong.error, ERANGE);
    EXPECT_EQ(xatest::ValueCallFaults().sizeQueries, 1);

    xatest::ValueCallFaults() = CallFaults();
    xatest::ValueCallFaults().readError = EIO;
    XAOutcome failed = XAReadValue(target(), "user.k", 0, 0, &value);
    EXPECT_EQ(failed.kind, XAOutcomeKind::Failed);
    EXPECT_EQ(failed.error, EIO);
    EXPECT_EQ(xatest::ValueCallFaults().sizeQueries, 1);
}

// --- The four readers

enum class Reader { Get, List, Snapshot, Copy };

void PrintTo(Reader reader, std::ostream *os) {
    static const char *const names[] = {"Get", "List", "Snapshot", "Copy"};
    *os << names[static_cast<int>(reader)];
}

// What a reader found: the names it showed with their values, and its messages.
struct Found {
    std::map<std::string, std::string> values;
    std::string messages;
};

class Readers : public ReadFaults, public testing::WithParamInterface<Reader> {
  protected:
    Found Read() {
        xatest::OutputCapture output;
        Found found;
        switch (GetParam()) {
        case Reader::Get:
            Perform(XAGetOperationCreateWithKey(kCFAllocatorDefault, "k"), output.output());
            found.values = Lines(output.results());
            break;
        case Reader::List:
            Perform(XAListOperationCreate(kCFAllocatorDefault), output.output());
            found.values = Lines(output.results());
            break;
        case Reader::Snapshot:
            found.values = SnapshotValues();
            break;
        case Reader::Copy:
            found.values = CopiedValues(output.output());
            break;
        }
        found.messages = output.messages();
        return found;
    }
    // The message that a reader which reports failures writes; the snapshot writes none.
    std::string Message(const std::string &text) const {
        return GetParam() == Reader::Snapshot ? "" : "xattr: " + file_ + ": " + text + "\n";
    }

  private:
    void Perform(XAOperationRef created, XAOutput &output) {
        auto operation = CFRef<XAOperationRef>::adopt(created);
        ASSERT_TRUE(operation);
        XAOperationPerform(operation.get(), xatest::DefaultPlan(), target(), output);
    }
    // The attribute lines after the header line of the human layout, names unpadded.
    std::map<std::string, std::string> Lines(const std::string &results) {
        std::map<std::string, std::string> values;
        std::istringstream in(results);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, file_);
        while (std::getline(in, line)) {
            size_t name = line.find_first_not_of("\t ");
            size_t tab = line.find('\t', name);
            EXPECT_NE(tab, std::string::npos) << line;
            if (tab != std::string::npos) {
                values[line.substr(name, tab - name)] = line.substr(tab + 1);
            }
        }
        return values;
    }
    std::map<std::string, std::string> SnapshotValues() {
        std::map<std::string, std::string> values;
        auto file = CFRef<XAFileRef>::adopt(XAFileCreateWithPath(kCFAllocatorDefault, path_.get()));
        EXPECT_TRUE(file);
        CFArrayRef records = file ? XAFileGetAttributes(file.get()) : nullptr;
        for (CFIndex index = 0; records != nullptr && index < CFArrayGetCount(records); ++index) {
            auto record = static_cast<XAAttributeRef>(CFArrayGetValueAtIndex(records, index));
            XAMallocHolder name(XACopyUTF8String(XAAttributeGetName(record)));
            values[name ? name.get() : ""] = xatest::Bytes(XAAttributeGetData(record));
        }
        return values;
    }
    // Copies user.k from the target to a second file through the copy option, which then holds
    // what was read.
    std::map<std::string, std::string> CopiedValues(XAOutput &output) {
        auto job =
            CFRef<XAJobRef>::adopt(XAJobCreate(kCFAllocatorDefault, xatest::JobSetup(output)));
        const char *arguments[] = {"-c", "k", file_.c_str()};
        EXPECT_EQ(XAJobParseCopyOption(job.get(), 3, arguments), 3);
        CFArrayRef operations = XAJobGetOperations(job.get());
        if (CFArrayGetCount(operations) == 0) {
            return {};
        }
        std::string other = dir_.file("other");
        int descriptor = open(other.c_str(), O_RDONLY);
        EXPECT_GE(descriptor, 0);
        XAOperationPerform(CFArrayGetValueAtIndex(operations, 0), XAJobGetPlan(job.get()),
                           XATarget::OnDescriptor(descriptor, other.c_str()), output);
        close(descriptor);
        return {{"user.k", xatest::GetXattr(other, "user.k").value_or("")}};
    }
};

std::string ReaderName(const testing::TestParamInfo<Reader> &info) {
    std::ostringstream name;
    PrintTo(info.param, &name);
    return name.str();
}

using Values = std::map<std::string, std::string>;

TEST_P(Readers, ShowTheValueThatGrewWhileItWasRead) {
    for (Growth growth : {Growth::Little, Growth::MoreThanDouble}) {
        GrowValue(1000, growth);
        Found found = Read();
        EXPECT_NE(value_, "v");
        EXPECT_EQ(found.values, (Values{{"user.k", value_}}));
        EXPECT_EQ(found.messages, "");
        xatest::ClearCallFaults();
    }
}

TEST_P(Readers, GiveUpOnAValueThatNoReadHoldsWhole) {
    xatest::ValueCallFaults().readError = ERANGE;
    Found found = Read();
    EXPECT_EQ(found.values, Values{});
    EXPECT_EQ(found.messages, Message("user.k: value kept growing while it was read"));
}

TEST_P(Readers, ReportAValueThatCannotBeRead) {
    xatest::ValueCallFaults().readError = EIO;
    Found found = Read();
    EXPECT_EQ(found.values, Values{});
    EXPECT_EQ(found.messages, Message("user.k: Input/output error"));
}

INSTANTIATE_TEST_SUITE_P(AllReaders, Readers,
                         testing::Values(Reader::Get, Reader::List, Reader::Snapshot, Reader::Copy),
                         ReaderName);

// The readers that walk the name list (--copy reads the one value it names).
class ListReaders : public Readers {};

TEST_P(ListReaders, ShowTheNamesThatGrewWhileTheyWereRead) {
    for (Growth growth : {Growth::Little, Growth::MoreThanDouble}) {
        GrowNameList(1000, growth);
        Found found = Read();
        Values expected = {{"user.k", "v"}};
        if (GetParam() != Reader::Get) {
            for (const auto &name : added_) {
                expected[name] = "n";
            }
        }
        EXPECT_FALSE(added_.empty());
        EXPECT_EQ(found.values, expected);
        EXPECT_EQ(found.messages, "");
        xatest::ClearCallFaults();
    }
}

TEST_P(ListReaders, ReportANameListThatCannotBeRead) {
    xatest::ListCallFaults().readError = EIO;
    Found found = Read();
    EXPECT_EQ(found.values, Values{});
    EXPECT_EQ(found.messages, Message("Input/output error"));
}

TEST_P(ListReaders, GiveUpOnANameListThatNoReadHoldsWhole) {
    xatest::ListCallFaults().readError = ERANGE;
    Found found = Read();
    EXPECT_EQ(found.values, Values{});
    EXPECT_EQ(found.messages, Message("name list kept growing while it was read"));
}

INSTANTIATE_TEST_SUITE_P(ListingReaders, ListReaders,
                         testing::Values(Reader::Get, Reader::List, Reader::Snapshot), ReaderName);

} // namespace
