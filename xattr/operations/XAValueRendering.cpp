#include "operations/XAValueRendering.h"

#include <cstdlib>

#include "engine/XADiagnostics.h"
#include "engine/XAOutput.h"
#include "reading/XAAttributeReading.h"
#include "reading/XABytesLookLikeUTF8.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAString.h"

static void XAPrintByteList(const uint8_t *bytes, CFIndex length) {
    XAOutputPrint(XAOutputStream::Results, "<%0#4x", static_cast<unsigned int>(bytes[0]));
    for (CFIndex index = 1; index < length; ++index) {
        XAOutputPrint(XAOutputStream::Results, ", %0#4x", static_cast<unsigned int>(bytes[index]));
    }
    XAOutputLiteral(XAOutputStream::Results, ">");
}

// Copies bytes into text with each run of NUL bytes made one space; false when every byte was NUL.
static bool XAFillText(const uint8_t *bytes, CFIndex length, char *text) {
    CFIndex out = 0;
    bool sawText = false;
    for (CFIndex index = 0; index < length; ++index) {
        if (bytes[index] != 0) {
            text[out++] = static_cast<char>(bytes[index]);
            sawText = true;
        } else if (index == 0 || bytes[index - 1] != 0) {
            text[out++] = ' ';
        }
    }
    return sawText;
}

void XAPrintValue(const uint8_t *bytes, CFIndex length) {
    if (XABytesLookLikeUTF8(bytes, length)) {
        char *text = static_cast<char *>(std::calloc(static_cast<size_t>(length) + 1, 1));
        if (text != nullptr) {
            bool printable = XAFillText(bytes, length, text);
            if (printable) {
                XAOutputPrint(XAOutputStream::Results, "%s", text);
            }
            std::free(text);
            if (printable) {
                return;
            }
        }
    }
    XAPrintByteList(bytes, length);
}

void XAPrintHeaderLine(CFStringRef path, int32_t parseable) {
    XAMallocHolder bytes(XACopyUTF8String(path));
    if (bytes) {
        XAOutputPrint(XAOutputStream::Results,
                      parseable == XAOptionLayoutParseable ? "%s:\n" : "%s\n", bytes.get());
    } else if (path != nullptr) {
        // Every path string has a UTF-8 form; the conversion fails only for memory.
        XAReportFailure(path, nullptr, "out of memory");
    }
}

void XAPrintAttributeLine(const char *name, const uint8_t *bytes, CFIndex length, int32_t parseable,
                          int width) {
    if (parseable == XAOptionLayoutParseable) {
        XAOutputPrint(XAOutputStream::Results, "%s=", name);
    } else {
        XAOutputPrint(XAOutputStream::Results, "\t%*s\t", width, name);
    }
    XAPrintValue(bytes, length);
    XAOutputLiteral(XAOutputStream::Results, "\n");
}

bool XAReadNameListReporting(int descriptor, CFStringRef path, XANameList *list) {
    XAOutcome outcome = XAReadNameList(descriptor, list);
    if (outcome.outOfMemory()) {
        XAReportFailure(path, nullptr, "out of memory");
    }
    return outcome.done();
}

void XAPrintAttribute(int descriptor, CFStringRef path, const char *name, size_t offeredSlack,
                      int32_t parseable, int width) {
    XAValue value;
    XAOutcome outcome = XAReadValue(descriptor, name, 1, offeredSlack, &value);
    if (!outcome.done()) {
        if (outcome.outOfMemory()) {
            XAReportFailure(path, name, "out of memory");
        }
        return;
    }
    XAPrintAttributeLine(name, value.bytes.get<const uint8_t>(), value.length, parseable, width);
}
