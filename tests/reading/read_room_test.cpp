// The room a read makes for what it reads, at every length around its bounds: a value of each
// length, read after one another into each place a read may put it, comes back whole, with
// slack zero bytes after it and nothing written past the room (the sanitizers watch every block,
// made exactly as large as the read asked). The reused buffers of a named file's run grow from
// 64 bytes by doubling; the caller's room and a block of the read's own are sized for each read.
// Reads that ask for the size first do so every time, even when the buffers already hold room.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "reading/XAAttributeReading.h"
#include "reading/support/XAFaultXattr.h"
#include "reading/support/XAReadStorage.h"
#include "support/XAObjectTestSupport.h"

namespace {

// Lengths on both sides of the buffers' rooms as they grow (64, 128, 256 bytes, a slack byte
// included or not), then shorter ones, which must not see what a longer one left.
const size_t kLengths[] = {1,   62,  63,  64,  65,  66,  126, 127, 128, 129,
                           130, 254, 255, 256, 257, 258, 3,   64,  1};

using RoomParameters = std::tuple<xatest::Storage, size_t>; // the place, the slack

std::string RoomName(const testing::TestParamInfo<RoomParameters> &info) {
    return xatest::StorageName(std::get<0>(info.param)) + "Slack" +
           std::to_string(std::get<1>(info.param));
}

class ReadRooms : public xatest::OperationTargetTest,
                  public testing::WithParamInterface<RoomParameters> {
  protected:
    void SetUp() override {
        xatest::ClearCallFaults();
        OperationTargetTest::SetUp();
    }
    void TearDown() override {
        xatest::ClearCallFaults();
        OperationTargetTest::TearDown();
    }
};

TEST_P(ReadRooms, ValueOfEveryLengthComesBackWhole) {
    const auto &[storage, slack] = GetParam();
    xatest::ReadStorage place(storage);
    const XATarget target = place.target(this->target());
    int queries = 0;
    for (size_t length : kLengths) {
        SCOPED_TRACE(length);
        const std::string value(length, static_cast<char>('a' + length % 26));
        ASSERT_TRUE(xatest::SetXattr(file_, "user.k", value));
        XAValue read;
        place.prepare(&read);
        XAOutcome outcome = XAReadValue(target, "user.k", slack, slack, &read);
        ASSERT_TRUE(outcome.done()) << outcome.reason();
        EXPECT_EQ(xatest::ValueCallFaults().sizeQueries, ++queries);
        ASSERT_EQ(read.length, static_cast<ssize_t>(length));
        const char *bytes = reinterpret_cast<const char *>(read.data());
        EXPECT_EQ(std::string(bytes, length), value);
        EXPECT_EQ(std::string(bytes + length, slack), std::string(slack, '\0'));
        if (storage == xatest::Storage::CallersRoom) {
            EXPECT_EQ(place.capacities().back(), length + slack);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reading, ReadRooms,
                         testing::Combine(testing::Values(xatest::Storage::OwnBlock,
                                                          xatest::Storage::SizeFirstBuffers,
                                                          xatest::Storage::CallersRoom),
                                          testing::Values(size_t{0}, size_t{1})),
                         RoomName);

// A name list of every length around the same bounds (its room is the list and one zero byte):
// the list holds the names set, ended inside its length.
class NameListRooms : public ReadRooms {
  protected:
    // Names whose list, each with its NUL, is length bytes long (or as short as "user.x"
    // allows), a name at most 255 bytes long as Linux wants, in place of those set before.
    std::vector<std::string> SetNames(size_t length) {
        for (const std::string &name : names_) {
            EXPECT_EQ(removexattr(file_.c_str(), name.c_str()), 0) << name;
        }
        names_.clear();
        for (size_t left = length; left > 0;) {
            const size_t part = left > 256 ? 200 : left;
            std::string name = "user." + std::string(part > 7 ? part - 6 : 1, 'n');
            name.back() = static_cast<char>('a' + names_.size());
            EXPECT_TRUE(xatest::SetXattr(file_, name, "v")) << name;
            names_.push_back(name);
            left -= part;
        }
        return names_;
    }

  private:
    std::vector<std::string> names_;
};

TEST_P(NameListRooms, NameListOfEveryLengthComesBackWhole) {
    xatest::ReadStorage place(std::get<0>(GetParam()));
    const XATarget target = place.target(this->target());
    int queries = 0;
    for (size_t length : kLengths) {
        SCOPED_TRACE(length);
        const std::vector<std::string> set = SetNames(length);
        XANameList list;
        XAOutcome outcome = XAReadNameList(target, &list);
        ASSERT_TRUE(outcome.done()) << outcome.reason();
        EXPECT_EQ(xatest::ListCallFaults().sizeQueries, ++queries);
        EXPECT_EQ(list.names()[list.length], '\0');
        std::vector<std::string> names;
        XAForEachName(list, [&](const char *each) {
            names.emplace_back(each);
            return true;
        });
        for (const std::string &name : set) {
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reading, NameListRooms,
                         testing::Combine(testing::Values(xatest::Storage::OwnBlock,
                                                          xatest::Storage::SizeFirstBuffers),
                                          testing::Values(size_t{1})),
                         RoomName);

} // namespace
