// How an attribute value is shown: as text when its bytes look like UTF-8, else as byte values.
#pragma once

#include "engine/XAOutput.h"
#include "formats/XATextBuffer.h"
#include "operations/XAOptionTable.h"
#include "platform/XATarget.h"
#include "reading/XAAttributeReading.h"

// The name column's width of an attribute line that is not padded.
constexpr int XANameWidthUnpadded = 0;

// Writes the rendering of length bytes (at least 1) on the results stream, with no newline.
void XAPrintValue(XAOutput &output, const uint8_t *bytes, CFIndex length);
// The same in encoding: for Hex and Base64 the encoded form, prefix first (length may be 0).
void XAPrintValue(XAOutput &output, const uint8_t *bytes, CFIndex length, XAValueEncoding encoding);
// A sink that writes text on the results stream of output (lent), shown as outside text.
XATextSink XAResultsSink(XAOutput &output);

// The header line of a file: "%s:\n" with the path (bytes) in the parseable layout,
// "%s\n" otherwise; nothing when there is no path.
void XAPrintHeaderLine(XAOutput &output, const char *path, int32_t parseable);
// One attribute line: "%s=" with the name in the parseable layout, otherwise "\t%*s\t" with
// width (XANameWidthUnpadded: no padding); then the value in encoding and a newline. length is
// at least 1 for Text.
void XAPrintAttributeLine(XAOutput &output, const char *name, const uint8_t *bytes, CFIndex length,
                          int32_t parseable, int width,
                          XAValueEncoding encoding = XAValueEncoding::Text);
// XAReadNameList for an operation on target: a list that cannot be read is reported against
// the target's path (a file without attributes stays quiet). True when there are names to walk.
bool XAReadNameListReporting(const XATarget &target, XAOutput &output, XANameList *list);
// Reads the attribute called name of target and prints its line. The value buffer holds one
// byte more than the queried size, and the read is offered offeredSlack bytes more than that
// size. A value gone since the list prints nothing, and so does an empty one in Text (the other
// encodings show it); a value that cannot be read is reported against the target's path and name.
void XAPrintAttribute(const XATarget &target, XAOutput &output, const char *name,
                      size_t offeredSlack, int32_t parseable, int width,
                      XAValueEncoding encoding = XAValueEncoding::Text);
