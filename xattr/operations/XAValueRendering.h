// How an attribute value is shown: as text when its bytes look like UTF-8, else as byte values.
#pragma once

#include "operations/XAOptionTable.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFString.h"

// The name column's width of an attribute line that is not padded.
constexpr int XANameWidthUnpadded = 0;

// Writes the rendering of length bytes (at least 1) to standard output, with no newline.
void XAPrintValue(const uint8_t *bytes, CFIndex length);

// The header line of a file: "%s:\n" with the path in the parseable layout,
// "%s\n" otherwise; nothing when the path has no UTF-8 form.
void XAPrintHeaderLine(CFStringRef path, int32_t parseable);
// One attribute line: "%s=" with the name in the parseable layout, otherwise "\t%*s\t" with
// width (XANameWidthUnpadded: no padding); then the value and a newline. length is at least 1.
void XAPrintAttributeLine(const char *name, const uint8_t *bytes, CFIndex length, int32_t parseable,
                          int width);
// XAReadNameList for an operation on the file at path: a list that cannot be read is reported
// against path (a file without attributes stays quiet). True when there are names to walk.
bool XAReadNameListReporting(int descriptor, CFStringRef path, XANameList *list);
// Reads the attribute called name through descriptor and prints its line. The value buffer
// holds one byte more than the queried size, and the read is offered offeredSlack bytes more
// than that size. An empty value, or one gone since the list, prints nothing; a value that
// cannot be read is reported against path and name.
void XAPrintAttribute(int descriptor, CFStringRef path, const char *name, size_t offeredSlack,
                      int32_t parseable, int width);
