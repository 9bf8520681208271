/*
 * Turns attribute values, names and paths into output on the results stream. XAPrintAttribute
 * reads one value and hands it to XAPrintAttributeLine, which writes the name and then the value
 * through XAPrintValue. That picks text, the byte list or an encoded form. Bytes from outside go
 * through output.text, while fixed punctuation and generated hex go through output.literal. Read
 * failures are passed to XAReportReadFailure instead of being printed as values.
 */
#include "operations/XAValueRendering.h"

#include <cstring>

#include "operations/XAReadFailureReport.h"
#include "reading/XAAttributeReading.h"
#include "reading/XABytesLookLikeUTF8.h"
#include "runtime/XAHexDigits.h"

// The byte-list form, "<%0#4x" then ", %0#4x" for each further byte, then ">", formatted here
// (a printf call a byte costs most of the time of a binary value). %0#4x writes 0 as "0000".
static void XAPrintByteList(XAOutput &output, const uint8_t *bytes, CFIndex length) {
    char chunk[1024];
    size_t used = 0;
    chunk[used++] = '<';
    for (CFIndex index = 0; index < length; ++index) {
        // One round adds at most 6 characters (", 0x1f"), and the closing '>' and NUL need 2 more,
        // hence the 8. Entering a round with used at 1016 ends with the NUL in chunk[1023], the
        // last slot, so a longer piece per byte needs a larger reserve.
        if (used > sizeof chunk - 8) {
            chunk[used] = '\0';
            output.literal(XAOutputStream::Results, chunk);
            used = 0;
        }
        if (index > 0) {
            chunk[used++] = ',';
            chunk[used++] = ' ';
        }
        uint8_t byte = bytes[index];
        chunk[used++] = '0';
        chunk[used++] = byte == 0 ? '0' : 'x';
        chunk[used++] = XAHexHigh(byte);
        chunk[used++] = XAHexLow(byte);
    }
    chunk[used++] = '>';
    chunk[used] = '\0';
    output.literal(XAOutputStream::Results, chunk);
}

// Writes the text form: each run of NUL bytes as one space, the runs between as shown text.
// False, with nothing written, when every byte is NUL.
static bool XAPrintText(XAOutput &output, const uint8_t *bytes, CFIndex length) {
    const auto *text = reinterpret_cast<const char *>(bytes);
    const auto end = static_cast<size_t>(length);
    size_t index = 0;
    // Leading NULs are skipped before anything is written, so that false still leaves the caller
    // free to print another form. For example, "\0\0ab\0c\0" comes out as " ab c ".
    while (index < end && text[index] == '\0') {
        ++index;
    }
    if (index == end) {
        return false;
    }
    if (index > 0) {
        output.literal(XAOutputStream::Results, " ");
    }
    while (index < end) {
        const void *nul = std::memchr(text + index, 0, end - index);
        size_t runEnd =
            nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - text) : end;
        output.text(XAOutputStream::Results, text + index, runEnd - index);
        if (runEnd == end) {
            break;
        }
        output.literal(XAOutputStream::Results, " ");
        index = runEnd;
        while (index < end && text[index] == '\0') {
            ++index;
        }
    }
    return true;
}

void XAPrintValue(XAOutput &output, const uint8_t *bytes, CFIndex length) {
    // The order matters: XAPrintText runs only on bytes that pass the UTF-8 check, and it has
    // written nothing when it returns false, so the byte list never follows partial text. Two NUL
    // bytes give "<0000, 0000>".
    if (!XABytesLookLikeUTF8(bytes, length) || !XAPrintText(output, bytes, length)) {
        XAPrintByteList(output, bytes, length);
    }
}

static void XAResultsSinkWrite(void *context, const char *bytes, size_t length) {
    static_cast<XAOutput *>(context)->text(XAOutputStream::Results, bytes, length);
}

XATextSink XAResultsSink(XAOutput &output) {
    // The sink keeps a pointer to output, so output must outlive it.
    return {XAResultsSinkWrite, &output};
}

void XAPrintValue(XAOutput &output, const uint8_t *bytes, CFIndex length,
                  XAValueEncoding encoding) {
    if (encoding == XAValueEncoding::Text) {
        XAPrintValue(output, bytes, length);
        return;
    }
    XATextBuffer text(XAResultsSink(output));
    text.putEncoded(encoding, bytes, static_cast<size_t>(length));
}

void XAPrintHeaderLine(XAOutput &output, const char *path, int32_t parseable) {
    if (path == nullptr) {
        return;
    }
    output.text(XAOutputStream::Results, path, std::strlen(path));
    output.literal(XAOutputStream::Results, parseable == XAOptionLayoutParseable ? ":\n" : "\n");
}

void XAPrintAttributeLine(XAOutput &output, const char *name, const uint8_t *bytes, CFIndex length,
                          int32_t parseable, int width, XAValueEncoding encoding) {
    // "%s=" in the parseable layout, else "\t%*s\t": the name right-aligned in width bytes, or
    // on a terminal display columns, as shown. Written piece by piece, as printf costs a good
    // part of a short value's line.
    size_t nameLength = std::strlen(name);
    if (parseable == XAOptionLayoutParseable) {
        output.text(XAOutputStream::Results, name, nameLength);
        output.literal(XAOutputStream::Results, "=");
    } else {
        output.literal(XAOutputStream::Results, "\t");
        size_t shown = output.escapes(XAOutputStream::Results)
                           ? output.shownColumns(XAOutputStream::Results, name)
                           : nameLength;
        // Testing width first keeps a negative one from becoming a huge size_t, and the second
        // test keeps the subtraction from wrapping. A name shown in 6 columns with width 10 gets 4
        // spaces; one of 10 or more gets none and is not cut.
        if (width > 0 && shown < static_cast<size_t>(width)) {
            output.spaces(XAOutputStream::Results, static_cast<size_t>(width) - shown);
        }
        output.text(XAOutputStream::Results, name, nameLength);
        output.literal(XAOutputStream::Results, "\t");
    }
    XAPrintValue(output, bytes, length, encoding);
    output.literal(XAOutputStream::Results, "\n");
}

bool XAReadNameListReporting(const XATarget &target, XAOutput &output, XANameList *list) {
    XAOutcome outcome = XAReadNameList(target, list);
    // Called for every outcome, success included; the null name marks a failure of the whole list,
    // not of one attribute.
    XAReportReadFailure(output, target.path(), nullptr, outcome);
    return outcome.done();
}

void XAPrintAttribute(const XATarget &target, XAOutput &output, const char *name,
                      size_t offeredSlack, int32_t parseable, int width, XAValueEncoding encoding) {
    XAValue value;
    XAOutcome outcome = XAReadValue(target, name, 1, offeredSlack, &value);
    // An empty value has no bytes to pass, so the line is printed with a null pointer and length
    // 0. Text must not take this path, since its rendering expects at least one byte.
    if (outcome.kind == XAOutcomeKind::Empty && encoding != XAValueEncoding::Text) {
        XAPrintAttributeLine(output, name, nullptr, 0, parseable, width, encoding);
        return;
    }
    if (!outcome.done()) {
        XAReportReadFailure(output, target.path(), name, outcome);
        return;
    }
    XAPrintAttributeLine(output, name, value.data(), value.length, parseable, width, encoding);
}
