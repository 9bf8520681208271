// The dump reader on hostile input: lines of any bytes, escapes cut short, lines past the limit,
// NULs, CRs, and the input handed over in pieces of any size. Checked: every event keeps the
// reader's promises; the events do not depend on how the bytes arrive; what the writer makes of
// the attributes, in each encoding, reads back as the same attributes with no error; and the
// base64 and hex decoders accept only what their encoders write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/XADumpReader.h"
#include "formats/XADumpWriter.h"
#include "formats/XAValueEncoding.h"

// The checks' own branches are not the code under test: left out of the coverage that guides
// libFuzzer, they neither steer it nor cost the time of its tracing.
#define XA_CHECKS_NOT_TRACED __attribute__((no_sanitize("coverage")))

namespace {

XA_CHECKS_NOT_TRACED void Check(bool condition) {
    if (!condition) {
        abort();
    }
}

// The bytes the writer makes, in a fixed buffer (fuzz inputs are small).
class Written {
  public:
    XA_CHECKS_NOT_TRACED void clear() { used_ = 0; }
    XA_CHECKS_NOT_TRACED void add(const char *bytes, size_t length) {
        Check(length <= sizeof bytes_ - used_);
        std::memcpy(bytes_ + used_, bytes, length);
        used_ += length;
    }
    const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(bytes_); }
    size_t size() const { return used_; }

  private:
    size_t used_ = 0;
    char bytes_[1 << 20];
};

// A transcript of events kept as a 64-bit digest of its fields, each with its length first, so
// that two transcripts are equal only field by field: cheaper than keeping them. Mixed a word at
// a time (the multiply and shift of splitmix64).
class Transcript {
  public:
    // Starts again; a transcript that is not kept takes nothing (and costs nothing).
    XA_CHECKS_NOT_TRACED void clear(bool keep) {
        hash_ = 0;
        keep_ = keep;
    }
    __attribute__((no_sanitize("coverage", "address"))) void add(const void *bytes, size_t length) {
        if (!keep_) {
            return;
        }
        const auto *at = static_cast<const uint8_t *>(bytes);
        for (; length >= 8; at += 8, length -= 8) {
            uint64_t word;
            std::memcpy(&word, at, sizeof word);
            mix(word);
        }
        uint64_t last = length;
        for (size_t i = 0; i < length; ++i) {
            last = last << 8 | at[i];
        }
        mix(last);
    }
    XA_CHECKS_NOT_TRACED void addField(const void *bytes, size_t length) {
        add(&length, sizeof length);
        add(bytes, length);
    }
    bool operator==(const Transcript &other) const { return hash_ == other.hash_; }

  private:
    __attribute__((no_sanitize("coverage"))) void mix(uint64_t word) {
        uint64_t z = (hash_ ^ word) + 0x9e3779b97f4a7c15u;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        hash_ = z ^ (z >> 31);
    }

    uint64_t hash_ = 0;
    bool keep_ = false;
};

// Checks a refused line against the reader's promises and adds it to the events' transcript with
// its line and reason. Counts the errors.
XA_CHECKS_NOT_TRACED void RecordRefused(const XADumpEvent &event, XAOutcome why, Transcript &events,
                                        long *errors) {
    Check(event.line > 0);
    const char *reason = why.reason();
    Check(reason != nullptr && reason[0] != '\0');
    if (reason == nullptr) {
        return; // Check has stopped the run already; this tells static checkers so
    }
    events.add(&event.line, sizeof event.line);
    events.addField(reason, std::strlen(reason));
    ++*errors;
}

// Checks one event against the reader's promises and adds it to the transcripts: every event
// with its line, and the attributes alone.
XA_CHECKS_NOT_TRACED void Record(const XADumpEvent &event, Transcript &events,
                                 Transcript &attributes) {
    Check(event.line > 0);
    events.add(&event.line, sizeof event.line);
    events.add(&event.kind, sizeof event.kind);
    switch (event.kind) {
    case XADumpEventKind::Attribute:
        Check(event.nameLength > 0 && std::strlen(event.name) == event.nameLength);
        Check(event.value != nullptr || event.valueLength == 0);
        [[fallthrough]];
    case XADumpEventKind::File:
        Check(event.pathLength > 0 && std::strlen(event.path) == event.pathLength);
        break;
    }
    events.addField(event.path, event.pathLength);
    if (event.kind == XADumpEventKind::Attribute) {
        events.addField(event.name, event.nameLength);
        events.addField(event.value, event.valueLength);
        attributes.addField(event.path, event.pathLength);
        attributes.addField(event.name, event.nameLength);
        attributes.addField(event.value, event.valueLength);
    }
}

XA_CHECKS_NOT_TRACED void WriteToBuffer(void *context, const char *bytes, size_t length) {
    static_cast<Written *>(context)->add(bytes, length);
}

// Reads a dump to its end, writing its attributes with writer (when not NULL); the number of
// errors, or -1 when the reader stopped for memory or a read (never, here).
XA_CHECKS_NOT_TRACED long ReadAll(XADumpReader &reader, Transcript &events, Transcript &attributes,
                                  XADumpWriter *writer) {
    XADumpEvent event;
    XAOutcome outcome;
    long errors = 0;
    while ((outcome = reader.next(&event)).done() || outcome.kind == XAOutcomeKind::Refused) {
        if (!outcome.done()) {
            RecordRefused(event, outcome, events, &errors);
            continue;
        }
        Record(event, events, attributes);
        if (writer != nullptr && event.kind == XADumpEventKind::Attribute) {
            // The path is the reader's only until the next event: a block for each attribute.
            writer->beginFile(event.path, event.pathLength);
            writer->writeAttribute(event.name, event.nameLength, event.value, event.valueLength);
            writer->endFile();
        }
    }
    return outcome.kind == XAOutcomeKind::Absent ? errors : -1;
}

// The decoders take exactly what the encoders write: decode, encode again, the same digits (hex
// in lower case).
XA_CHECKS_NOT_TRACED void CheckDecoders(const uint8_t *data, size_t size) {
    static uint8_t decoded[1 << 16];
    static char again[1 << 17];
    if (size > sizeof decoded) {
        return;
    }
    const auto *text = reinterpret_cast<const char *>(data);
    size_t count = 0;
    if (XADecodeBase64Digits(text, size, decoded, &count)) {
        Check(XABase64DigitsLength(count) == size);
        XAWriteBase64Digits(decoded, count, again);
        Check(std::memcmp(again, data, size) == 0);
    }
    if (XADecodeHexDigits(text, size, decoded, &count)) {
        Check(XAHexDigitsLength(count) == size);
        XAWriteHexDigits(decoded, count, again);
        for (size_t i = 0; i < size; ++i) {
            Check(again[i] == (text[i] >= 'A' && text[i] <= 'F' ? text[i] | 0x20 : text[i]));
        }
    }
}

Transcript gEvents[2];
Transcript gAttributes[3];
Written gWritten;
Transcript gRewrittenEvents;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the line limit, the reader's first buffer, and what else is
    // checked besides the events of one reading: nothing (half the runs, so that they are many),
    // a second reading with the bytes in pieces, or the writer in one of its encodings and a
    // reading of what it wrote.
    static const size_t kLimits[] = {12, 40, 300, 1 << 20};
    static const size_t kFirstCapacities[] = {16, 256};
    static const size_t kPieces[] = {1, 2, 3, 7, 16, 61, 509, 4093};
    static const XAValueEncoding kEncodings[] = {XAValueEncoding::Text, XAValueEncoding::Hex,
                                                 XAValueEncoding::Base64};
    const uint8_t choice = data[0];
    XALineReader::Limits limits{kLimits[choice & 3], kFirstCapacities[(choice >> 2) & 1]};
    const unsigned variant = (choice >> 3) & 7;
    const unsigned check = choice >> 6;
    ++data;
    --size;
    // Only the transcripts that a check compares are kept.
    for (Transcript *transcript : {&gEvents[0], &gEvents[1]}) {
        transcript->clear(check == 1);
    }
    for (Transcript *transcript : {&gAttributes[0], &gAttributes[1], &gAttributes[2]}) {
        transcript->clear(check == 2);
    }
    gRewrittenEvents.clear(false);
    gWritten.clear();

    if (check != 2) {
        XADumpReader whole(data, size, 0, limits);
        Check(ReadAll(whole, gEvents[0], gAttributes[0], nullptr) >= 0);
    }
    if (check == 1) {
        XADumpReader pieces(data, size, kPieces[variant], limits);
        Check(ReadAll(pieces, gEvents[1], gAttributes[1], nullptr) >= 0);
        Check(gEvents[0] == gEvents[1]);
    }
    if (check == 2) {
        {
            XADumpWriter writer({WriteToBuffer, &gWritten}, kEncodings[variant % 3]);
            XADumpReader whole(data, size, 0, limits);
            Check(ReadAll(whole, gEvents[0], gAttributes[0], &writer) >= 0);
        }
        // The writer's dump holds the same attributes and nothing the reader refuses.
        XADumpReader rewritten(gWritten.bytes(), gWritten.size(), 0,
                               XALineReader::Limits{size_t{1} << 20, 256});
        Check(ReadAll(rewritten, gRewrittenEvents, gAttributes[2], nullptr) == 0);
        Check(gAttributes[2] == gAttributes[0]);
    }

    CheckDecoders(data, size);
    return 0;
}
