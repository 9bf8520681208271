// The set operation: what its perform call-back writes through a real descriptor (its three
// option parsers are in option_parsers_test.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/XACliHarness.h"
#include "engine/XARegisterClasses.h"
#include "operations/XASetOperation.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFRef.h"
#include "support/XAObjectTestSupport.h"

namespace {

using xatest::PathString;

using namespace std::string_literals;

// ---- Performing on a real file

class Perform : public xatest::OperationTargetTest {
  protected:
    // The optional tells a missing attribute from one whose value is empty, so comparing with ""
    // also proves that the attribute exists.
    std::optional<std::string> Value(const std::string &name) {
        return xatest::GetXattr(file_, name);
    }
};

// The bare key "note" is written as "user.note". The comparison covers the length too, so a stored
// trailing NUL would make four bytes and fail.
TEST_F(Perform, ValueWrittenWithoutTerminator) {
    EXPECT_EQ(PerformOn(XASetOperationCreateWithValue(kCFAllocatorDefault, "note", "abc")), "");
    EXPECT_EQ(Value("user.note"), "abc");
}

// The new value is shorter than the old on purpose: an overwrite in place would leave "xbcdef".
// The key already starts with "user." and gets no second prefix.
TEST_F(Perform, ReplacesTheWholeValue) {
    ASSERT_TRUE(xatest::SetXattr(file_, "user.note", "abcdef"));
    EXPECT_EQ(PerformOn(XASetOperationCreateWithValue(kCFAllocatorDefault, "user.note", "x")), "");
    EXPECT_EQ(Value("user.note"), "x");
}

TEST_F(Perform, EmptyValueMakesTheAttribute) {
    EXPECT_EQ(PerformOn(XASetOperationCreateWithValue(kCFAllocatorDefault, "e", "")), "");
    EXPECT_EQ(Value("user.e"), "");
}

// 65537 is 64 * 1024 + 1, one byte over the limit. The old value must survive, so a refused write
// may not remove or truncate the attribute first.
TEST_F(Perform, RefusedWriteIsReportedAndKeepsTheOldValue) {
    ASSERT_TRUE(xatest::SetXattr(file_, "user.big", "old"));
    // No Linux filesystem takes a value above 64 KiB.
    std::string huge(65537, 'x');
    EXPECT_EQ(PerformOn(XASetOperationCreateWithValue(kCFAllocatorDefault, "big", huge.c_str())),
              "xattr: " + file_ + ": user.big: value is larger than the kernel allows (64 KiB)\n");
    EXPECT_EQ(Value("user.big"), "old");
}

TEST_F(Perform, NonUTF8KeyWritesThatName) {
    EXPECT_EQ(PerformOn(XASetOperationCreateWithValue(kCFAllocatorDefault, "\xff", "v")), "");
    EXPECT_EQ(xatest::UserXattrNames(file_), std::vector<std::string>{"user.\xff"});
    EXPECT_EQ(Value("user.\xff"), "v");
}

// The value of "--set-data" is fixed when the operation is made, not when it runs.
TEST_F(Perform, ContentsReadAtCreation) {
    // The s suffix keeps the NUL in the string, making six bytes; a plain literal would stop at
    // "first" and not show that contents are carried by length.
    std::string source = dir_.file("source", "first\0"s);
    auto operation = CFRef<XASetOperationRef>::adopt(XASetOperationCreateWithContentsOfPath(
        kCFAllocatorDefault, "note", PathString(source).get()));
    ASSERT_TRUE(operation);
    // Rewritten between creation and performing: an operation that opened the file only when run
    // would write "second".
    dir_.file("source", "second");
    // PerformOn takes an owned reference, so leak() hands over the one held here; passing get()
    // would leave two owners of a single reference.
    EXPECT_EQ(PerformOn(operation.leak()), "");
    EXPECT_EQ(Value("user.note"), "first\0"s);
}

// The value of "--copy" likewise, and the source itself is left alone.
TEST_F(Perform, CopyReadAtCreation) {
    std::string source = dir_.file("source", "contents");
    // Five bytes, neither valid UTF-8 nor free of NULs, so a copy that went through a C string or
    // a text conversion would differ.
    ASSERT_TRUE(xatest::SetXattr(source, "user.note", "\xff\0old"s));
    auto operation = CFRef<XASetOperationRef>::adopt(XASetOperationCreateWithCopyFromPath(
        kCFAllocatorDefault, "note", PathString(source).get()));
    ASSERT_TRUE(operation);
    ASSERT_TRUE(xatest::SetXattr(source, "user.note", "new"));
    EXPECT_EQ(PerformOn(operation.leak()), "");
    EXPECT_EQ(Value("user.note"), "\xff\0old"s);
    EXPECT_EQ(xatest::GetXattr(source, "user.note"), "new");
    EXPECT_EQ(xatest::UserXattrNames(source), std::vector<std::string>{"user.note"});
}

// The maker says why; the copy option reports it against the source.
TEST_F(Perform, CopyOfAnEmptyValueMakesNoOperation) {
    std::string source = dir_.file("source");
    ASSERT_TRUE(xatest::SetXattr(source, "user.note", ""));
    // The Make form returns the reason along with the empty object; the Create form below reports
    // the same failure only as null.
    XAMade<XASetOperationRef> made =
        XASetOperationMakeWithCopyFromPath(kCFAllocatorDefault, "note", PathString(source).get());
    EXPECT_FALSE(made.object);
    EXPECT_STREQ(made.outcome.reason(), "empty value");
    EXPECT_EQ(
        XASetOperationCreateWithCopyFromPath(kCFAllocatorDefault, "note", PathString(source).get()),
        nullptr);
    xatest::ParseOutcome parsed =
        xatest::ParseInFreshJob(XAJobParseCopyOption, {"-c", "note", source});
    EXPECT_EQ(parsed.messages, "xattr: " + source + ": user.note: empty value\n");
    EXPECT_EQ(parsed.operations, 0);
}

} // namespace
