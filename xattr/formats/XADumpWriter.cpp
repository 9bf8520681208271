/*
 * Writes one file's block in three steps: beginFile only notes the path, the first writeAttribute
 * puts the "# file:" line before its own, and endFile adds the blank line. The started_ flag links
 * them, so a file without attributes leaves no trace.
 */
#include "formats/XADumpWriter.h"

#include "formats/XADumpText.h"

void XADumpWriter::beginFile(const char *path, size_t length) {
    path_ = path;
    pathLength_ = length;
    started_ = false;
}

void XADumpWriter::writeAttribute(const char *name, size_t nameLength, const uint8_t *value,
                                  size_t valueLength) {
    if (!started_) {
        static const char kFileLine[] = "# file: ";
        out_.put(kFileLine, sizeof kFileLine - 1);
        XADumpPutEscaped(out_, path_, pathLength_, XADumpField::Path);
        out_.put('\n');
        started_ = true;
    }
    // A name a=b is written a\075b, which leaves the first bare "=" of the line as the separator
    // that a reader looks for.
    XADumpPutEscaped(out_, name, nameLength, XADumpField::Name);
    out_.put('=');
    putValue(value, valueLength);
    out_.put('\n');
    out_.flush();
}

void XADumpWriter::endFile() {
    if (started_) {
        out_.put('\n');
        out_.flush();
    }
    started_ = false;
    path_ = nullptr;
    pathLength_ = 0;
}

void XADumpWriter::putValue(const uint8_t *value, size_t length) {
    if (encoding_ != XAValueEncoding::Text) {
        out_.putEncoded(encoding_, value, length);
    } else if (length == 0) {
        // XADumpValueIsText turns down an empty value, which would otherwise go to the base64
        // branch.
        out_.put("\"\"", 2);
    } else if (XADumpValueIsText(value, length)) {
        XADumpPutQuoted(out_, value, length);
    } else {
        out_.putEncoded(XAValueEncoding::Base64, value, length);
    }
}
