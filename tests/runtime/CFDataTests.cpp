// Data objects: copying versus adopting, equality and the description.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>

#include "RuntimeTestSupport.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFData.h"
#include "support/XATableRows.h"

namespace {

using DataRef = CFRef<CFDataRef>;

TEST(DataTest, CreateCopiesTheBytes) {
    uint8_t bytes[] = {0xff, 0xfe, 0x41};
    DataRef data = DataRef::adopt(CFDataCreate(kCFAllocatorDefault, bytes, sizeof bytes));
    ASSERT_TRUE(data);
    // Overwriting the source after creation shows that the object has its own storage: its first
    // byte must still read 0xff below.
    bytes[0] = 0;
    EXPECT_NE(CFDataGetBytePtr(data.get()), bytes);
    EXPECT_EQ(CFDataGetLength(data.get()), 3);
    EXPECT_EQ(CFDataGetBytePtr(data.get())[0], 0xff);
    EXPECT_EQ(CFGetTypeID(data.get()), CFDataGetTypeID());
}

TEST(DataTest, EmptyDataHasNoBytes) {
    DataRef data = DataRef::adopt(CFDataCreate(kCFAllocatorDefault, nullptr, 0));
    ASSERT_TRUE(data);
    EXPECT_EQ(CFDataGetLength(data.get()), 0);
    // A null pointer is accepted only together with length 0, as above. With a length of 4 there
    // is nothing to copy from, and creation gives null.
    EXPECT_FALSE(DataRef::adopt(CFDataCreate(kCFAllocatorDefault, nullptr, 4)));
}

// The adopted buffer is used in place and freed with the object (the sanitizer build reports a
// leak or a double free otherwise).
TEST(DataTest, NoCopyAdoptsTheBuffer) {
    const uint8_t bytes[] = {0, 1, 2, 3};
    // The buffer has to come from malloc because kCFAllocatorMalloc is named below as the
    // allocator that will free it.
    uint8_t *buffer = static_cast<uint8_t *>(std::malloc(sizeof bytes));
    std::memcpy(buffer, bytes, sizeof bytes);
    DataRef data = DataRef::adopt(
        CFDataCreateWithBytesNoCopy(kCFAllocatorDefault, buffer, 4, kCFAllocatorMalloc));
    ASSERT_TRUE(data);
    // The same address coming back proves that nothing was copied. The test must not free buffer
    // itself, since it now belongs to the object.
    EXPECT_EQ(CFDataGetBytePtr(data.get()), buffer);
    EXPECT_EQ(CFDataGetLength(data.get()), 4);
}

// Ownership passes even when no object is made.
TEST(DataTest, NoCopyFreesTheBufferOnFailure) {
    uint8_t *buffer = static_cast<uint8_t *>(std::calloc(1, 8));
    // The length of -1 forces the failure. The test has no free of its own, because the call must
    // release the buffer even though it returns null.
    EXPECT_EQ(CFDataCreateWithBytesNoCopy(kCFAllocatorDefault, buffer, -1, kCFAllocatorMalloc),
              nullptr);
}

TEST(DataTest, EqualBytesAreEqualWhicheverWayMade) {
    const uint8_t bytes[] = {1, 2, 3};
    uint8_t *buffer = static_cast<uint8_t *>(std::malloc(3));
    std::memcpy(buffer, bytes, 3);
    DataRef copied = DataRef::adopt(CFDataCreate(nullptr, bytes, 3));
    DataRef adopted =
        DataRef::adopt(CFDataCreateWithBytesNoCopy(nullptr, buffer, 3, kCFAllocatorMalloc));
    // This one holds {1, 2}, a prefix of the other two, so equality has to take the length into
    // account and not just the bytes both have.
    DataRef shorter = DataRef::adopt(CFDataCreate(nullptr, bytes, 2));
    EXPECT_TRUE(CFEqual(copied.get(), adopted.get()));
    // Equal objects must hash alike, whether their bytes were copied or adopted.
    EXPECT_EQ(CFHash(copied.get()), CFHash(adopted.get()));
    EXPECT_FALSE(CFEqual(copied.get(), shorter.get()));
}

struct DataDescriptionRow {
    const char *name;
    // The test takes the length from size(). A row written as a plain literal stops at its first
    // NUL, so bytes containing zero need a counted constructor.
    std::string bytes;
    const char *tail; // what follows the address
};

// Failures name the row, not its bytes.
void PrintTo(const DataDescriptionRow &row, std::ostream *out) {
    *out << row.name;
}

// The byte count in the text is the full length even when the hex digits are cut: the last row
// still says 30 bytes, then shows only the leading ones followed by dots.
const DataDescriptionRow kDataDescriptionRows[] = {
    {"Empty", "", ", 0 bytes: ]"},
    {"Short", "\xff\xfe\x41", ", 3 bytes: fffe41]"},
    {"LongIsCut", std::string(30, '\x01'),
     ", 30 bytes: 010101010101010101010101010101010101010101010101...]"},
};

class DataDescriptionTest : public ::testing::TestWithParam<DataDescriptionRow> {};

TEST_P(DataDescriptionTest, OneLineWithTheBytes) {
    const std::string &bytes = GetParam().bytes;
    DataRef data =
        DataRef::adopt(CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.data()),
                                    static_cast<CFIndex>(bytes.size())));
    // The address differs from run to run, so it is added here and the table keeps only the fixed
    // text after it.
    EXPECT_EQ(DescriptionOf(data.get()), "[CFData: " + AddressText(data.get()) + GetParam().tail);
}

// The last argument names each test after its row. GoogleTest needs those names to be unique
// within the suite and free of spaces and punctuation, which limits what a row's name may contain.
INSTANTIATE_TEST_SUITE_P(Data, DataDescriptionTest, ::testing::ValuesIn(kDataDescriptionRows),
                         xatest::RowName);

} // namespace
