#include "IdbitsIdentity.h"

#include <cstring>

IdbitsIdentity IdbitsMakeIdentity(const char *serial) {
    IdbitsIdentity identity{};
    memset(identity.form, '0', kIdbitsFormLength);
    identity.form[kIdbitsFormLength] = '\0';
    if (serial != nullptr) {
        size_t length = strnlen(serial, kIdbitsFormLength);
        memcpy(identity.form, serial, length);
    }
    // Unsigned bytes, so that a byte of 0x80 or above never makes a word negative and the
    // result does not depend on the host's char.
    const auto *bytes = reinterpret_cast<const unsigned char *>(identity.form);
    for (int k = 0; k < kIdbitsWordCount; ++k) {
        // The low byte of word k, then its high byte.
        size_t low = 2 * static_cast<size_t>(k);
        identity.words[k] = static_cast<uint16_t>(bytes[low] | bytes[low + 1] << 8);
    }
    return identity;
}

void IdbitsPrintIdentity(IdbitsOutput &output, const char *serial, const IdbitsIdentity &identity) {
    output.print("The Serial Number is ");
    if (serial != nullptr) {
        output.printShown(serial, strlen(serial));
    } else {
        output.print("(null)");
    }
    output.print("\nOur version is ");
    output.printShown(identity.form, strlen(identity.form));
    output.print("\nMyIDBits are:\n");
    for (int k = 0; k < kIdbitsWordCount; ++k) {
        output.print("%d\t\t\t%d\n", k + 1, static_cast<int>(identity.words[k]));
    }
}
