// The 14-character form of a serial, its seven identity words, and the ten output lines.
#pragma once

#include <cstdint>

#include "IdbitsOutput.h"

constexpr int kIdbitsFormLength = 14;
constexpr int kIdbitsWordCount = 7;

struct IdbitsIdentity {
    char form[kIdbitsFormLength + 1]; // the serial's first 14 characters, filled up with "0"
    uint16_t words[kIdbitsWordCount]; // word k: form[2k-2] + 256 * form[2k-1], as unsigned bytes
};

// Makes the form and the words of serial; a null serial gives fourteen "0" characters.
IdbitsIdentity IdbitsMakeIdentity(const char *serial);

// Prints the ten output lines: the serial ("(null)" when there is none), the form, a heading
// and the seven words.
void IdbitsPrintIdentity(IdbitsOutput &output, const char *serial, const IdbitsIdentity &identity);
