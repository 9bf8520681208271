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

// Whether name is already on the line. Only a line that several operations add to can meet a
// name twice, so only such a line keeps its names.
static bool XAJSONLineHasName(const XAJSONLineOperationObject *line, const char *name) {
    if (line->printers < 2) {
        return false;
    }
    const XAGrowableArray<char> &names = line->state->names;
    const size_t length = std::strlen(name);
    for (size_t offset = 0; offset < names.count();) {
        const char *seen = names.data() + offset;
        const size_t seenLength = std::strlen(seen);
        if (seenLength == length && std::memcmp(seen, name, length) == 0) {
            return true;
        }
        offset += seenLength + 1;
    }
    return false;
}

// Writes the attribute on the line, with its value in encoding when hasValue, and notes its
// name.
static void XAJSONLineWriteAttribute(XAJSONLineOperationObject *line, XAValueEncoding encoding,
                                     const char *name, const uint8_t *bytes, size_t length,
                                     bool hasValue) {
    XAJSONWriter &writer = line->state->writer;
    const size_t nameLength = std::strlen(name);
    writer.beginObject();
    writer.bytesMember("name", reinterpret_cast<const uint8_t *>(name), nameLength);
    if (hasValue) {
        writer.encodedMember("value", encoding, bytes, length);
    }
    writer.endObject();
    if (line->printers >= 2 && !line->state->names.append(name, nameLength + 1)) {
        writer.noteFailure();
    }
}

void XAJSONLineAddValue(XAJSONLineOperationRef cf, const XAPlan &plan, const XATarget &target,
                        const char *name, const uint8_t *bytes, size_t length) {
    XAJSONLineOperationObject *line = XAJSONLineGetFields(cf);
    XAJSONLineBegin(line->state, target);
    if (!XAJSONLineHasName(line, name)) {
        XAJSONLineWriteAttribute(line, plan.encoding, name, bytes, length, true);
    }
}

void XAJSONLineAdd(XAJSONLineOperationRef cf, const XAPlan &plan, const XATarget &target,
                   XAOutput &output, const char *name) {
    XAJSONLineOperationObject *line = XAJSONLineGetFields(cf);
    XAJSONLineBegin(line->state, target);
    // A name already on the line is not read again; one whose value could not be read is
    // tried again by the next operation that shows it.
    if (XAJSONLineHasName(line, name)) {
        return;
    }
    if (!line->showsValues) {
        XAJSONLineWriteAttribute(line, plan.encoding, name, nullptr, 0, false);
        return;
    }
    XAValue value;
    XAOutcome outcome = XAReadValue(target, name, 0, 0, &value);
    if (outcome.kind == XAOutcomeKind::Empty) {
        XAJSONLineWriteAttribute(line, plan.encoding, name, nullptr, 0, true);
        return;
    }
    if (!outcome.done()) {
        XAReportReadFailure(output, target.path(), name, outcome);
        return;
    }
    XAJSONLineWriteAttribute(line, plan.encoding, name, value.data(),
                             static_cast<size_t>(value.length), true);
}

// Performs the dump, then writes the line of target and forgets it. The line is of the
// program's own making and safe for a terminal as it stands, so it is written as it is.
static Boolean XAJSONLineOperationPerform(XAOperationRef cf, const XAPlan &plan,
                                          const XATarget &target, XAOutput &output) {
    XAJSONLineOperationObject *line = XAJSONLineGetFields(cf);
    if (line->dump != nullptr) {
        XAOperationPerform(line->dump, plan, target, output);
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
        XAReportFailure(output, target.path(), nullptr, XAOutcome::OutOfMemory());
        return false;
    }
    output.literal(XAOutputStream::Results, state->line.data(), state->line.count());
    return false;
}

// A new line operation; NULL when memory fails.
static XAJSONLineOperationRef XAJSONLineOperationCreate(CFAllocatorRef allocator) {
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
    return line.leak();
}

XAJSONLineOperationRef XAJobJoinJSONLine(XAJobRef job, bool showsValues) {
    XAOperationRef last = XAJobGetLastOperation(job);
    XAJSONLineOperationRef line = nullptr;
    if (last != nullptr && CFGetTypeID(last) == XAJSONLineOperationTypeID) {
        line = static_cast<XAJSONLineOperationRef>(last);
    } else {
        auto made =
            CFRef<XAJSONLineOperationRef>::adopt(XAJSONLineOperationCreate(CFGetAllocator(job)));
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
