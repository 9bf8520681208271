#include "operations/XAValueRendering.h"

#include <cstdlib>
#include <cstring>

#include "engine/XADiagnostics.h"
#include "engine/XAOutput.h"
#include "operations/XAReadFailureReport.h"
#include "reading/XAAttributeReading.h"
#include "reading/XABytesLookLikeUTF8.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"

// The byte-list form, "<%0#4x" then ", %0#4x" for each further byte, then ">", formatted here
// (a printf call a byte costs most of the time of a binary value). %0#4x writes 0 as "0000".
static void XAPrintByteList(const uint8_t *bytes, CFIndex length) {
    static const char digits[] = "0123456789abcdef";
    char chunk[1024];
    size_t used = 0;
    chunk[used++] = '<';
    for (CFIndex index = 0; index < length; ++index) {
        if (used > sizeof chunk - 8) {
            chunk[used] = '\0';
            XAOutputLiteral(XAOutputStream::Results, chunk);
            used = 0;
        }
        if (index > 0) {
            chunk[used++] = ',';
            chunk[used++] = ' ';
        }
        unsigned int byte = bytes[index];
        chunk[used++] = '0';
        chunk[used++] = byte == 0 ? '0' : 'x';
        chunk[used++] = digits[byte >> 4];
        chunk[used++] = digits[byte & 0xf];
    }
    chunk[used++] = '>';
    chunk[used] = '\0';
    XAOutputLiteral(XAOutputStream::Results, chunk);
}

// Writes the text form: each run of NUL bytes as one space, the runs between as shown text.
// False, with nothing written, when every byte is NUL.
static bool XAPrintText(const uint8_t *bytes, CFIndex length) {
    const auto *text = reinterpret_cast<const char *>(bytes);
    const auto end = static_cast<size_t>(length);
    size_t index = 0;
    while (index < end && text[index] == '\0') {
        ++index;
    }
    if (index == end) {
        return false;
    }
    if (index > 0) {
        XAOutputLiteral(XAOutputStream::Results, " ");
    }
    while (index < end) {
        const void *nul = std::memchr(text + index, 0, end - index);
        size_t runEnd =
            nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - text) : end;
        XAOutputText(XAOutputStream::Results, text + index, runEnd - index);
        if (runEnd == end) {
            break;
        }
        XAOutputLiteral(XAOutputStream::Results, " ");
        index = runEnd;
        while (index < end && text[index] == '\0') {
            ++index;
        }
    }
    return true;
}

void XAPrintValue(const uint8_t *bytes, CFIndex length) {
    if (!XABytesLookLikeUTF8(bytes, length) || !XAPrintText(bytes, length)) {
        XAPrintByteList(bytes, length);
    }
}

void XAPrintHeaderLine(CFStringRef path, int32_t parseable) {
    XAMallocHolder bytes(XACopyUTF8String(path));
    if (bytes) {
        XAOutputText(XAOutputStream::Results, bytes.get(), std::strlen(bytes.get()));
        XAOutputLiteral(XAOutputStream::Results,
                        parseable == XAOptionLayoutParseable ? ":\n" : "\n");
    } else if (path != nullptr) {
        // Every path string has a UTF-8 form; the conversion fails only for memory.
        XAReportFailure(path, nullptr, "out of memory");
    }
}

void XAPrintAttributeLine(const char *name, const uint8_t *bytes, CFIndex length, int32_t parseable,
                          int width) {
    // "%s=" in the parseable layout, else "\t%*s\t": the name right-aligned in width bytes, or
    // on a terminal display columns, as shown. Written piece by piece, as printf costs a good
    // part of a short value's line.
    size_t nameLength = std::strlen(name);
    if (parseable == XAOptionLayoutParseable) {
        XAOutputText(XAOutputStream::Results, name, nameLength);
        XAOutputLiteral(XAOutputStream::Results, "=");
    } else {
        XAOutputLiteral(XAOutputStream::Results, "\t");
        size_t shown = XAOutputEscapes(XAOutputStream::Results)
                           ? XAOutputShownColumns(XAOutputStream::Results, name)
                           : nameLength;
        if (width > 0 && shown < static_cast<size_t>(width)) {
            XAOutputSpaces(XAOutputStream::Results, static_cast<size_t>(width) - shown);
        }
        XAOutputText(XAOutputStream::Results, name, nameLength);
        XAOutputLiteral(XAOutputStream::Results, "\t");
    }
    XAPrintValue(bytes, length);
    XAOutputLiteral(XAOutputStream::Results, "\n");
}

bool XAReadNameListReporting(int descriptor, CFStringRef path, XANameList *list) {
    XAOutcome outcome = XAReadNameList(descriptor, list);
    XAReportReadFailure(path, nullptr, outcome);
    return outcome.done();
}

void XAPrintAttribute(int descriptor, CFStringRef path, const char *name, size_t offeredSlack,
                      int32_t parseable, int width) {
    XAValue value;
    XAOutcome outcome = XAReadValue(descriptor, name, 1, offeredSlack, &value);
    if (!outcome.done()) {
        XAReportReadFailure(path, name, outcome);
        return;
    }
    XAPrintAttributeLine(name, value.bytes.get<const uint8_t>(), value.length, parseable, width);
}
