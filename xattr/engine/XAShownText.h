// Text from outside as a stream shows it: the text itself, or its escaped form on a terminal.
#pragma once

#include <cstddef>

class XAShownText {
  public:
    // text (may be NULL) as it is, or escaped (engine/XATerminalText.h) when escape is set.
    // Memory that cannot be had for a long escaped form shortens it; its controls stay escaped.
    XAShownText(const char *text, bool escape);
    ~XAShownText();
    XAShownText(const XAShownText &) = delete;
    XAShownText &operator=(const XAShownText &) = delete;
    // Lives as long as the shown text and the text it was made from.
    const char *get() const { return text_; }

  private:
    const char *text_;
    char *owned_ = nullptr;
    char inline_[256];
};
