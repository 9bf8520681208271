// The 14-character form and the seven identity words of a serial.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "IdbitsIdentity.h"

namespace {

struct IdentityRow {
    const char *name;
    const char *serial; // null: none found
    const char *form;
    // Each word packs two characters of form, the first in the low byte, so the padding "00" gives
    // 48 + 256 * 48 = 12336.
    uint16_t words[kIdbitsWordCount];
};

// Rows print as their name in test names and failure messages.
void PrintTo(const IdentityRow &row, std::ostream *os) {
    *os << row.name;
}

// The rows cover serials below, at and above 14 characters: shorter ones are filled up with the
// character 0, and the 18 of Longer are cut to 14.
const IdentityRow kIdentityRows[] = {
    {"None", nullptr, "00000000000000", {12336, 12336, 12336, 12336, 12336, 12336, 12336}},
    {"Empty", "", "00000000000000", {12336, 12336, 12336, 12336, 12336, 12336, 12336}},
    // abc: "ab" is 97 + 256 * 98, "c0" is 99 + 256 * 48.
    {"Shorter", "abc", "abc00000000000", {25185, 12387, 12336, 12336, 12336, 12336, 12336}},
    {"Exactly14",
     "ABCDEFGHIJKLMN",
     "ABCDEFGHIJKLMN",
     {0x4241, 0x4443, 0x4645, 0x4847, 0x4a49, 0x4c4b, 0x4e4d}},
    {"Longer",
     "K439T822NS6V-EXTRA",
     "K439T822NS6V-E",
     {0x344b, 0x3933, 0x3854, 0x3232, 0x534e, 0x5636, 0x452d}},
    // Bytes of 0x80 and above count as their unsigned values.
    {"HighBytes",
     "\xc3\xa9\xff",
     "\xc3\xa9\xff"
     "00000000000",
     {0xa9c3, 0x30ff, 12336, 12336, 12336, 12336, 12336}},
    {"TrailingCarriageReturn",
     "12\r",
     "12\r00000000000",
     {0x3231, 0x300d, 12336, 12336, 12336, 12336, 12336}},
};

class Identity : public testing::TestWithParam<IdentityRow> {};

TEST_P(Identity, FormAndWords) {
    IdbitsIdentity identity = IdbitsMakeIdentity(GetParam().serial);
    // Compares up to the terminating NUL, so form has to be terminated right after its 14
    // characters.
    EXPECT_STREQ(identity.form, GetParam().form);
    for (int k = 0; k < kIdbitsWordCount; ++k) {
        EXPECT_EQ(identity.words[k], GetParam().words[k]) << "word " << k + 1;
    }
}

// GoogleTest builds test names from these, so each row's name must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Serials, Identity, testing::ValuesIn(kIdentityRows),
                         [](const auto &info) { return std::string(info.param.name); });

std::string printed(const char *serial) {
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    IdbitsOutput output(out, stderr, false, false);
    IdbitsPrintIdentity(output, serial, IdbitsMakeIdentity(serial));
    // text and length are valid only once the stream is flushed or closed, so this comes before
    // the string is built; the buffer is then ours to free.
    fclose(out);
    std::string result(text, length);
    free(text);
    return result;
}

TEST(IdentityOutput, TenLines) {
    // Four 0xff bytes fill two words, each 255 + 256 * 255 = 65535. The literals are split after
    // \xff because a hex escape would take in the zeros that follow.
    EXPECT_EQ(printed("\xff\xff\xff\xff"), "The Serial Number is \xff\xff\xff\xff\n"
                                           "Our version is \xff\xff\xff\xff"
                                           "0000000000\n"
                                           "MyIDBits are:\n"
                                           "1\t\t\t65535\n2\t\t\t65535\n3\t\t\t12336\n"
                                           "4\t\t\t12336\n5\t\t\t12336\n6\t\t\t12336\n"
                                           "7\t\t\t12336\n");
    // The first line has 28 characters and the second 30, so 58 covers both, newlines included.
    EXPECT_EQ(printed(nullptr).substr(0, 58), "The Serial Number is (null)\n"
                                              "Our version is 00000000000000\n");
}

} // namespace
