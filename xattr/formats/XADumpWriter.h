// Writes dumps in the format that the common tools write and read back: for each file that has
// something to show, "# file: <path>", one "<name>=<value>" line an attribute, and an empty line.
// Each line reaches the sink before the next begins, so that a message written between two
// calls follows the lines before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/XATextBuffer.h"
#include "formats/XAValueEncoding.h"

class XADumpWriter {
  public:
    // Values in encoding: Text writes each in the form that reads back exactly ("text", "" or
    // base64), Hex and Base64 write every value so.
    XADumpWriter(XATextSink sink, XAValueEncoding encoding) : out_(sink), encoding_(encoding) {}

    // Starts the block of the file at path (length bytes, which must stay valid until endFile):
    // its "# file:" line is written with the first attribute, so a file without any has none.
    void beginFile(const char *path, size_t length);
    void writeAttribute(const char *name, size_t nameLength, const uint8_t *value,
                        size_t valueLength);
    // Ends the block: an empty line, when it had an attribute.
    void endFile();

  private:
    void putValue(const uint8_t *value, size_t length);

    XATextBuffer out_;
    XAValueEncoding encoding_;
    const char *path_ = nullptr;
    size_t pathLength_ = 0;
    bool started_ = false;
};
