/*
 * Writes an answer or a failure as a single JSON line through IdbitsOutput. Each text member is
 * first checked as a whole, then written either as an escaped string or, when its bytes do not
 * decode, as base64 under a name that says so. The success path takes the serial out of the
 * finding, derives the form and words from it and frees it after printing; a finding with a read
 * error or exhausted memory goes to the failure path instead. Both paths end in the output's
 * finish, whose result reaches the caller.
 */
#include "IdbitsJSON.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "IdbitsTerminalText.h"

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A decoded size of 0 marks malformed bytes; empty text passes. The check must precede
// printCharacter, whose caller advances by the decoded size and would loop forever on 0.
bool isWellFormed(const unsigned char *text, size_t length) {
    for (size_t at = 0; at < length;) {
        uint32_t code = 0;
        size_t size = IdbitsDecodeCharacter(text + at, length - at, &code);
        if (size == 0) {
            return false;
        }
        at += size;
    }
    return true;
}

// The escaped form of one character of well-formed text, with the bytes it stands for.
void printCharacter(IdbitsOutput &output, const unsigned char *text, size_t length, size_t *used) {
    uint32_t code = 0;
    *used = IdbitsDecodeCharacter(text, length, &code);
    if (code == '"' || code == '\\') {
        output.print("\\%c", static_cast<char>(code));
    } else if (code < 0x20 || code == 0x7f || IdbitsTerminalActsOn(code)) {
        output.print("\\u%04x", static_cast<unsigned>(code));
    } else {
        // The precision stops the print after this character, since the rest of the text follows
        // it without a NUL.
        output.print("%.*s", static_cast<int>(*used), reinterpret_cast<const char *>(text));
    }
}

void printBase64(IdbitsOutput &output, const unsigned char *bytes, size_t length) {
    for (size_t at = 0; at < length; at += 3) {
        // Missing bytes count as zero bits and their digits become "=": the lone byte 0x41 gives
        // group 0x410000, digits 16 and 16, so "QQ==".
        uint32_t group = static_cast<uint32_t>(bytes[at]) << 16;
        if (at + 1 < length) {
            group |= static_cast<uint32_t>(bytes[at + 1]) << 8;
        }
        if (at + 2 < length) {
            group |= bytes[at + 2];
        }
        char digits[5] = {kBase64[group >> 18 & 63], kBase64[group >> 12 & 63],
                          at + 1 < length ? kBase64[group >> 6 & 63] : '=',
                          at + 2 < length ? kBase64[group & 63] : '=', '\0'};
        output.print("%s", digits);
    }
}

// "name":"…", "name_base64":"…" or "name":null for text, after a comma unless first.
void printMember(IdbitsOutput &output, const char *name, const char *text, bool first = false) {
    const char *comma = first ? "" : ",";
    if (text == nullptr) {
        output.print("%s\"%s\":null", comma, name);
        return;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const size_t length = strlen(text);
    if (!isWellFormed(bytes, length)) {
        output.print("%s\"%s_base64\":\"", comma, name);
        printBase64(output, bytes, length);
        output.print("\"");
        return;
    }
    output.print("%s\"%s\":\"", comma, name);
    for (size_t at = 0, used = 0; at < length; at += used) {
        printCharacter(output, bytes + at, length - at, &used);
    }
    output.print("\"");
}

} // namespace

int IdbitsPrintJSONAnswer(IdbitsFinding *finding, const char *source, const char *device,
                          IdbitsOutput &output) {
    char *serial = finding->serial;
    // Ownership moves here, so the finding keeps no pointer to memory that either path below
    // frees.
    finding->serial = nullptr;
    if (finding->readError != 0 || finding->outOfMemory) {
        free(serial);
        char why[512];
        if (finding->readError != 0) {
            snprintf(why, sizeof why, "%s: %s", source, strerror(finding->readError));
        } else {
            snprintf(why, sizeof why, "out of memory");
        }
        return IdbitsFailInJSON(output, device, 1, why);
    }
    IdbitsIdentity identity = IdbitsMakeIdentity(serial);
    output.print("{");
    printMember(output, "device", device, true);
    printMember(output, "serial", serial);
    // The form is cut at 14 bytes, not characters, so a valid serial with a multi-byte character
    // across that limit gives "form_base64" beside a plain "serial".
    printMember(output, "form", identity.form);
    output.print(",\"words\":[");
    for (int k = 0; k < kIdbitsWordCount; ++k) {
        output.print("%s%d", k > 0 ? "," : "", static_cast<int>(identity.words[k]));
    }
    output.print("]}\n");
    free(serial);
    return output.finish();
}

int IdbitsFailInJSON(IdbitsOutput &output, const char *device, int status, const char *why) {
    output.say("%s", why);
    output.print("{");
    printMember(output, "device", device, true);
    output.print(",\"serial\":null");
    printMember(output, "error", why);
    output.print("}\n");
    int written = output.finish();
    // A failed write outranks the given status, so even a status of 0 then ends as a failure.
    return written != 0 ? written : status;
}
