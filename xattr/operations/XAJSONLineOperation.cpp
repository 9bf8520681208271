#include "operations/XAJSONLineOperation.h"

#include <cstring>
#include <new>

#include "engine/XADiagnostics.h"
#include "formats/XAJSONWriter.h"
#include "operations/XAReadFailureReport.h"
#include "reading/XAAttributeReading.h"
#include "runtime/CFRef.h"
#include "runtime/XAMemory.h"

// What the line of the file being done holds, its buffers kept from file to file.
struct XAJSONLineState {
    XAGrowableArray<char> line;
    // The names added to the line, each NUL ended, when several operations add to it.
    XAGrowableArray<char> names;
    XAJSONWriter writer{&line};
    bool begun = false;
};

struct XAJSONLineOperationObject {
    XAOperationFields operation;
    XAOperationRef dump;
    XAValueEncoding encoding;
    int32_t printers;    // the printing operations that add to the line
    Boolean showsValues; // whether any of them shows values
    XAJSONLineState *state;
};

static XAJSONLineOperationObject *XAJSONLineGetFields(CFTypeRef operation) {
    return const_cast<XAJSONLineOperationObject *>(
        static_cast<const XAJSONLineOperationObject *>(operation));
}

static void XAJSONLineOperationFinalize(CFTypeRef cf) {
    XAJSONLineOperationObject *line = XAJSONLineGetFields(cf);
    XAReleaseField(&line->dump);
    if (line->state != nullptr) {
        line->state->~XAJSONLineState();
        std::free(line->state);
        line->state = nullptr;
    }
    XAOperationFinalize(cf);
}

XA_DEFINE_CLASS(XAJSONLineOperation);

// Begins the line of target when nothing has been added to it yet.
static void XAJSONLineBegin(XAJSONLineState *state, const XATarget &target) {
    if (state->begun) {
        return;
    }
    state->begun = true;
    state->line.clear();
    state->names.clear();
    state->writer.reset();
    state->writer.beginObject();
    const char *path = target.path() != nullptr ? target.path() : "";
    state->writer.bytesMember("file", reinterpret_cast<const uint8_t *>(path), std::strlen(path));
    state->writer.key("attributes");
    state->writer.beginArray();
}

// Whether name is new to the line, noted as added from now on. Only a line that several
// operations add to can meet a name twice.
static bool XAJSONLineTakesName(XAJSONLineOperationObject *line, const char *name) {
    if (line->printers < 2) {
        return true;
    }
    XAGrowableArray<char> &names = line->state->names;
    const size_t length = std::strlen(name);
    for (size_t offset = 0; offset < names.count();) {
        const char *seen = names.data() + offset;
        const size_t seenLength = std::strlen(seen);
        if (seenLength == length && std::memcmp(seen, name, length) == 0) {
            return false;
        }
        offset += seenLength + 1;
    }
    if (!names.append(name, length + 1)) {
        line->state->writer.noteFailure();
    }
    return true;
}

static void XAJSONLineWriteAttribute(XAJSONLineOperationObject *line, const char *name,
                                     const uint8_t *bytes, size_t length, bool hasValue) {
    XAJSONWriter &writer = line->state->writer;
    writer.beginObject();
    writer.bytesMember("name", reinterpret_cast<const uint8_t *>(name), std::strlen(name));
    if (hasValue) {
        writer.encodedMember("value", line->encoding, bytes, length);
    }
    writer.endObject();
}

void XAJSONLineAddValue(XAJSONLineOperationRef cf, const XATarget &target, const char *name,
                        const uint8_t *bytes, size_t length) {
    XAJSONLineOperationObject *line = XAJSONLineGetFields(cf);
    XAJSONLineBegin(line->state, target);
    if (XAJSONLineTakesName(line, name)) {
        XAJSONLineWriteAttribute(line, name, bytes, length, true);
    }
}

void XAJSONLineAdd(XAJSONLineOperationRef cf, const XATarget &target, XAOutput &output,
                   const char *name) {
    XAJSONLineOperationObject *line = XAJSONLineGetFields(cf);
    XAJSONLineBegin(line->state, target);
    // A name met before is neither read nor reported again.
    if (!XAJSONLineTakesName(line, name)) {
        return;
    }
    if (!line->showsValues) {
        XAJSONLineWriteAttribute(line, name, nullptr, 0, false);
        return;
    }
    XAValue value;
    XAOutcome outcome = XAReadValue(target, name, 0, 0, &value);
    if (outcome.kind == XAOutcomeKind::Empty) {
        XAJSONLineWriteAttribute(line, name, nullptr, 0, true);
        return;
    }
    if (!outcome.done()) {
        XAReportReadFailure(output, target.path(), name, outcome);
        return;
    }
    XAJSONLineWriteAttribute(line, name, value.data(), static_cast<size_t>(value.length), true);
}

// Performs the dump, then writes the line of target and forgets it. The line is of the
// program's own making and safe for a terminal as it stands, so it is written as it is.
static Boolean XAJSONLineOperationPerform(XAOperationRef cf, const XATarget &target,
                                          XAOutput &output) {
    XAJSONLineOperationObject *line = XAJSONLineGetFields(cf);
    if (line->dump != nullptr) {
        XAOperationPerform(line->dump, target, output);
    }
    if (target.path() == nullptr) {
        return false;
    }
    XAJSONLineState *state = line->state;
    XAJSONLineBegin(state, target);
    state->begun = false;
    state->writer.endArray();
    state->writer.endObject();
    if (state->writer.failed() || !state->line.append('\n')) {
        XAReportFailure(output, target.path(), nullptr, "out of memory");
        return false;
    }
    output.literal(XAOutputStream::Results, state->line.data(), state->line.count());
    return false;
}

// A new line operation writing values in encoding; NULL when memory fails.
static XAJSONLineOperationRef XAJSONLineOperationCreate(CFAllocatorRef allocator,
                                                        XAValueEncoding encoding) {
    auto line = CFRef<XAJSONLineOperationRef>::adopt(static_cast<XAJSONLineOperationRef>(
        XAOperationCreate(allocator, XAJSONLineOperationTypeID, sizeof(XAJSONLineOperationObject),
                          XAJSONLineOperationPerform)));
    if (!line) {
        return nullptr;
    }
    void *state = XAMemoryAllocate(sizeof(XAJSONLineState));
    if (state == nullptr) {
        return nullptr;
    }
    XAJSONLineGetFields(line.get())->state = new (state) XAJSONLineState();
    XAJSONLineGetFields(line.get())->encoding = encoding;
    return line.leak();
}

XAJSONLineOperationRef XAJobJoinJSONLine(XAJobRef job, bool showsValues) {
    XAOperationRef last = XAJobGetLastOperation(job);
    XAJSONLineOperationRef line = nullptr;
    if (last != nullptr && CFGetTypeID(last) == XAJSONLineOperationTypeID) {
        line = static_cast<XAJSONLineOperationRef>(last);
    } else {
        auto made = CFRef<XAJSONLineOperationRef>::adopt(
            XAJSONLineOperationCreate(CFGetAllocator(job), XAJobGetPlan(job).encoding));
        if (!made) {
            return nullptr;
        }
        XAJobSetLastOperation(job, made.get());
        line = made.get();
    }
    XAJSONLineOperationObject *fields = XAJSONLineGetFields(line);
    ++fields->printers;
    fields->showsValues = fields->showsValues || showsValues;
    return line;
}

void XAJSONLineSetDump(XAJSONLineOperationRef line, XAOperationRef dump) {
    XAStoreField(&XAJSONLineGetFields(line)->dump, dump);
}
