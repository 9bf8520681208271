// Attribute records: the setters' reference handling and the load of one attribute from a real
// file, with its value as text or as the data object's description.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>

#include "cli/XACliHarness.h"
#include "engine/XARegisterClasses.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFRef.h"
#include "snapshot/XAAttribute.h"
#include "support/XAAttributeContents.h"
#include "support/XAObjectTestSupport.h"
#include "support/XATableRows.h"

namespace {

using xatest::Bytes;
using xatest::RegisterClassesOnce;

using namespace std::string_literals;

CFRef<CFStringRef> Text(const char *text) {
    // The CFRef takes over the reference the create call returns, so a new text has a count of 1;
    // the counts expected in the tests build on that.
    return CFRef<CFStringRef>::adopt(
        CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8));
}

std::string Utf8(CFStringRef string) {
    // Needs a string that can hand out its UTF-8 bytes directly, since a std::string cannot be
    // made from a NULL pointer. The result also ends at the first NUL byte.
    return CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
}

// Gives each test a new record of its own. The fatal assertion in SetUp keeps the test body from
// running without one, so the tests use record_ unchecked.
class Record : public testing::Test {
  protected:
    void SetUp() override {
        RegisterClassesOnce();
        record_ = CFRef<XAAttributeRef>::adopt(XAAttributeCreate(kCFAllocatorDefault));
        ASSERT_TRUE(record_);
    }
    CFRef<XAAttributeRef> record_;
};

TEST_F(Record, NewRecordIsEmpty) {
    EXPECT_EQ(XAAttributeGetName(record_.get()), nullptr);
    EXPECT_EQ(XAAttributeGetValue(record_.get()), nullptr);
    EXPECT_EQ(XAAttributeGetData(record_.get()), nullptr);
}

TEST_F(Record, SettersHoldOneReferenceAndStoringTheSameObjectIsSafe) {
    auto name = Text("user.a");
    auto value = Text("v");
    auto data = CFRef<CFDataRef>::adopt(
        CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t *>("v"), 1));
    XAAttributeSetName(record_.get(), name.get());
    XAAttributeSetName(record_.get(), name.get());
    XAAttributeSetValue(record_.get(), value.get());
    XAAttributeSetData(record_.get(), data.get());
    XAAttributeSetData(record_.get(), data.get());
    // One reference is the local CFRef's and one the record's. Name and data were stored twice, so
    // a setter that failed to release the old object would show 3 here.
    EXPECT_EQ(CFGetRetainCount(name.get()), 2);
    EXPECT_EQ(CFGetRetainCount(value.get()), 2);
    EXPECT_EQ(CFGetRetainCount(data.get()), 2);
    EXPECT_EQ(Utf8(XAAttributeGetName(record_.get())), "user.a");

    auto other = Text("user.b");
    XAAttributeSetName(record_.get(), other.get());
    EXPECT_EQ(CFGetRetainCount(name.get()), 1);
    XAAttributeSetValue(record_.get(), nullptr);
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
    EXPECT_EQ(XAAttributeGetValue(record_.get()), nullptr);

    // Releasing the record gives up what it still holds.
    record_.reset();
    EXPECT_EQ(CFGetRetainCount(other.get()), 1);
    EXPECT_EQ(CFGetRetainCount(data.get()), 1);
}

// Storing the object a field already holds, once the caller's own reference is gone: the field
// holds the only reference, so the setter must retain before it releases.
TEST_F(Record, StoringTheHeldObjectAfterTheCallerLetGoKeepsIt) {
    // The temporary CFRef is destroyed at the end of this statement, which leaves the record as
    // the only holder of the string.
    XAAttributeSetName(record_.get(), Text("user.a").get());
    XAAttributeSetValue(record_.get(), Text("v").get());
    auto data = CFRef<CFDataRef>::adopt(
        CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t *>("d"), 1));
    XAAttributeSetData(record_.get(), data.get());
    data.reset();
    // The precondition of the test: with a second holder the count could not reach 0, and a setter
    // that released first would go unnoticed.
    ASSERT_EQ(CFGetRetainCount(XAAttributeGetName(record_.get())), 1);
    ASSERT_EQ(CFGetRetainCount(XAAttributeGetData(record_.get())), 1);

    XAAttributeSetName(record_.get(), XAAttributeGetName(record_.get()));
    XAAttributeSetValue(record_.get(), XAAttributeGetValue(record_.get()));
    XAAttributeSetData(record_.get(), XAAttributeGetData(record_.get()));
    EXPECT_EQ(CFGetRetainCount(XAAttributeGetName(record_.get())), 1);
    EXPECT_EQ(Utf8(XAAttributeGetName(record_.get())), "user.a");
    EXPECT_EQ(Utf8(XAAttributeGetValue(record_.get())), "v");
    EXPECT_EQ(Bytes(XAAttributeGetData(record_.get())), "d");
}

TEST_F(Record, ClearEmptiesEveryField) {
    auto name = Text("user.a");
    XAAttributeSetName(record_.get(), name.get());
    // The same string goes into two fields, raising its count to 3, so the final count of 1 shows
    // that the clear released both.
    XAAttributeSetValue(record_.get(), name.get());
    XAAttributeClear(record_.get());
    EXPECT_EQ(XAAttributeGetName(record_.get()), nullptr);
    EXPECT_EQ(XAAttributeGetValue(record_.get()), nullptr);
    EXPECT_EQ(CFGetRetainCount(name.get()), 1);
}

// ---- Loading from a real file

constexpr const char *kDescription = "<the data object's description>";

// One attribute to set on a file and what loading it should give. Rows that do not load leave text
// NULL, because the test returns before reading it.
struct LoadCase {
    const char *name;
    std::string attribute;
    std::string value;
    const char *text; // the value text; kDescription for the data object's description
    bool loads;
    // False when the attribute's name cannot become a string: the load still succeeds, but the
    // record's name is then NULL.
    bool nameIsUTF8 = true;
};

void PrintTo(const LoadCase &row, std::ostream *os) {
    *os << row.name;
}

const LoadCase kLoadCases[] = {
    {"Text", "user.a", "hello", "hello", true},
    {"MultibyteText", "user.a", "caf\xc3\xa9", "caf\xc3\xa9", true},
    {"ControlCharacters", "user.a", "a\tb\n", "a\tb\n", true},
    {"ByteFFIsDescribed", "user.a", "ab\xff", kDescription, true},
    {"ByteC0IsDescribed", "user.a", "\xc0\x80", kDescription, true},
    // Passes the byte test but decodes neither as UTF-8 nor as ASCII.
    {"TruncatedSequence", "user.a", "abc\xe2", nullptr, false},
    {"StrayContinuationByte", "user.a", "a\x80", nullptr, false},
    {"EmptyValue", "user.a", "", nullptr, false},
    {"NameNotUTF8", "user.\xff", "v", "v", true, false},
};

// Gives each test a temporary file, an empty record and a descriptor closed at the end. The TEST_F
// tests below use this fixture without a row, so GetParam belongs in the TEST_P body and not in
// SetUp.
class Load : public testing::TestWithParam<LoadCase> {
  protected:
    void SetUp() override {
        RegisterClassesOnce();
        ASSERT_TRUE(dir_.ok());
        XA_SKIP_WITHOUT_USER_XATTRS(dir_.path());
        file_ = dir_.file("f");
        record_ = CFRef<XAAttributeRef>::adopt(XAAttributeCreate(kCFAllocatorDefault));
        ASSERT_TRUE(record_);
    }
    void TearDown() override {
        // Still -1 when SetUp skipped or failed, or when the test never opened the file; there is
        // nothing to close then.
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    // Keeps the descriptor for TearDown to close. Call it once in a test, since a second call
    // would overwrite the first descriptor and leave it open.
    int Open() {
        descriptor_ = open(file_.c_str(), O_RDONLY);
        return descriptor_;
    }
    xatest::TempDir dir_;
    std::string file_;
    CFRef<XAAttributeRef> record_;
    int descriptor_ = -1;
};

TEST_P(Load, Record) {
    const LoadCase &row = GetParam();
    ASSERT_TRUE(xatest::SetXattr(file_, row.attribute, row.value));
    ASSERT_GE(Open(), 0);
    // What the record held before: a load that fails keeps it.
    auto earlier = Text("earlier");
    XAAttributeSetName(record_.get(), earlier.get());
    XAAttributeSetValue(record_.get(), earlier.get());

    Boolean loaded = XAAttributeLoad(record_.get(), descriptor_, row.attribute.c_str());
    // Fatal on a mismatch, because the checks that follow depend on which way the load went.
    ASSERT_EQ(loaded, row.loads);
    if (!row.loads) {
        EXPECT_EQ(XAAttributeGetName(record_.get()), earlier.get());
        EXPECT_EQ(XAAttributeGetValue(record_.get()), earlier.get());
        EXPECT_EQ(XAAttributeGetData(record_.get()), nullptr);
        // The local CFRef, the name field and the value field make 3, so the failed load neither
        // released the earlier text nor kept an extra reference.
        EXPECT_EQ(CFGetRetainCount(earlier.get()), 3);
        return;
    }
    CFDataRef data = XAAttributeGetData(record_.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data), row.value);
    if (row.nameIsUTF8) {
        ASSERT_NE(XAAttributeGetName(record_.get()), nullptr);
        EXPECT_EQ(Utf8(XAAttributeGetName(record_.get())), row.attribute);
    } else {
        // The record held the earlier name before the load, so NULL shows that a successful load
        // replaces the name even when it has none to store.
        EXPECT_EQ(XAAttributeGetName(record_.get()), nullptr);
    }
    ASSERT_NE(XAAttributeGetValue(record_.get()), nullptr);
    std::string expected = row.text;
    // Compares addresses, not characters: kDescription is a marker that rows name directly, and
    // its own wording is never expected as a value.
    if (row.text == kDescription) {
        // The expected text is made from the record's own data object, which does not exist yet
        // when the table is written.
        auto description = CFRef<CFStringRef>::adopt(CFCopyDescription(data));
        expected = Utf8(description.get());
    }
    EXPECT_EQ(Utf8(XAAttributeGetValue(record_.get())), expected);
    // The fields hold the only references: the load kept none of its own. A value text shares
    // the data object's bytes and so holds the data object too; a description does not.
    EXPECT_EQ(CFGetRetainCount(data), row.text == kDescription ? 1 : 2);
    EXPECT_EQ(CFGetRetainCount(XAAttributeGetValue(record_.get())), 1);
}

INSTANTIATE_TEST_SUITE_P(Attribute, Load, testing::ValuesIn(kLoadCases), xatest::RowName);

TEST_F(Load, MissingAttributeDoesNotLoad) {
    ASSERT_GE(Open(), 0);
    EXPECT_FALSE(XAAttributeLoad(record_.get(), descriptor_, "user.missing"));
    EXPECT_EQ(XAAttributeGetData(record_.get()), nullptr);
}

TEST_F(Load, NulBytesStayInTheText) {
    // The s suffix keeps all three bytes; as a plain C string the value would end after the first.
    ASSERT_TRUE(xatest::SetXattr(file_, "user.a", "a\0b"s));
    ASSERT_GE(Open(), 0);
    ASSERT_TRUE(XAAttributeLoad(record_.get(), descriptor_, "user.a"));
    // Checked by length, since Utf8 would stop at the NUL and return just "a".
    EXPECT_EQ(CFStringGetLength(XAAttributeGetValue(record_.get())), 3);
    EXPECT_EQ(CFDataGetLength(XAAttributeGetData(record_.get())), 3);
}

// A second load replaces the first one's objects and releases them.
TEST_F(Load, ReloadReplacesTheFields) {
    ASSERT_TRUE(xatest::SetXattr(file_, "user.a", "one"));
    ASSERT_TRUE(xatest::SetXattr(file_, "user.b", "two"));
    ASSERT_GE(Open(), 0);
    ASSERT_TRUE(XAAttributeLoad(record_.get(), descriptor_, "user.a"));
    // Keeps the first data object alive past the reload so that its count can still be read. It
    // now has three holders: the data field, the value text that shares its bytes, and this CFRef.
    auto first = CFRef<CFDataRef>::retain(XAAttributeGetData(record_.get()));
    ASSERT_TRUE(XAAttributeLoad(record_.get(), descriptor_, "user.b"));
    // Down from 3 to 1: the reload released both the old data object and the old value text that
    // held it.
    EXPECT_EQ(CFGetRetainCount(first.get()), 1);
    EXPECT_EQ(Utf8(XAAttributeGetName(record_.get())), "user.b");
    EXPECT_EQ(Utf8(XAAttributeGetValue(record_.get())), "two");
}

} // namespace
