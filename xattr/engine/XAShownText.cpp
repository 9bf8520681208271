/*
 * Points at the caller's text when nothing needs escaping, otherwise at an escaped copy held
 * inline or, when long, on the heap.
 */
#include "engine/XAShownText.h"

#include <cstdlib>
#include <cstring>

#include "engine/XATerminalText.h"
#include "runtime/XAMemory.h"

XAShownText::XAShownText(const char *text, bool escape) : text_(text) {
    if (text == nullptr || !escape) {
        return;
    }
    size_t length = std::strlen(text);
    size_t shown = XATerminalShownTextLength(text, length);
    if (shown == length) {
        return;
    }
    char *out = inline_;
    size_t capacity = sizeof inline_;
    // A form of 255 bytes fits inline with its NUL; 256 needs the heap, and if allocation fails
    // the inline buffer takes a shortened form.
    if (shown >= capacity) {
        owned_ = static_cast<char *>(XAMemoryAllocate(shown + 1));
        if (owned_ != nullptr) {
            out = owned_;
            capacity = shown + 1;
        }
    }
    XATerminalShowInto(text, length, out, capacity);
    text_ = out;
}

XAShownText::~XAShownText() {
    std::free(owned_);
}
