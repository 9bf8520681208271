#include "snapshot/XAAttribute.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reading/XAAttributeReading.h"
#include "reading/XABytesLookLikeUTF8.h"
#include "runtime/CFRef.h"
#include "runtime/XAASCII.h"
#include "runtime/XAMallocHolder.h"
#include "runtime/XAUTF8.h"
#include "snapshot/XAAttributeObject.h"

enum XAAttributeField : uint8_t {
    kXAAttributeName = 1,
    kXAAttributeValue = 2,
    kXAAttributeData = 4,
};

// Where the held bytes begin: right after the last field, unpadded.
static constexpr size_t XAAttributeHeldOffset = offsetof(XAAttributeObject, unmade) + 1;

static const uint8_t *XAAttributeHeldValue(const XAAttributeObject *record) {
    return reinterpret_cast<const uint8_t *>(record) + XAAttributeHeldOffset;
}

static const char *XAAttributeHeldName(const XAAttributeObject *record) {
    return reinterpret_cast<const char *>(XAAttributeHeldValue(record) + record->valueLength + 1);
}

static XAAttributeObject *XAAttributeGetFields(XAAttributeRef record) {
    return const_cast<XAAttributeObject *>(record);
}

static CFStringRef XAAttributeCreateValueText(CFAllocatorRef allocator, CFDataRef data);
static CFDataRef XAAttributeCreateData(CFAllocatorRef allocator, const uint8_t *bytes,
                                       size_t length);

// The fields are made in the default allocator, as memory that whoever asks for them needs: the
// record's own may be a budget that the snapshots have used up.
void XAAttributeMakeFields(XAAttributeRef record) {
    XAAttributeObject *fields = XAAttributeGetFields(record);
    const uint8_t unmade = fields->unmade;
    if (unmade == 0) {
        return;
    }
    fields->unmade = 0;
    CFAllocatorRef allocator = kCFAllocatorDefault;
    auto data = CFRef<CFDataRef>::adopt(
        XAAttributeCreateData(allocator, XAAttributeHeldValue(fields), fields->valueLength));
    if ((unmade & kXAAttributeName) != 0) {
        fields->name = CFStringCreateWithCString(allocator, XAAttributeHeldName(fields),
                                                 kCFStringEncodingUTF8);
    }
    if ((unmade & kXAAttributeValue) != 0 && data) {
        fields->value = XAAttributeCreateValueText(allocator, data.get());
    }
    if ((unmade & kXAAttributeData) != 0) {
        fields->data = data.leak();
    }
}

static void XAAttributeFinalize(CFTypeRef cf) {
    XAAttributeClear(static_cast<XAAttributeRef>(cf));
}

XA_DEFINE_CLASS(XAAttribute);

XAAttributeRef XAAttributeCreate(CFAllocatorRef allocator) {
    return static_cast<XAAttributeRef>(CFRuntimeCreateInstance(
        allocator, XAAttributeTypeID, sizeof(XAAttributeObject) - sizeof(CFRuntimeBase), nullptr));
}

// A field that a setter stores is no longer made from the held bytes.
static XAAttributeObject *XAAttributeGetFieldToSet(XAAttributeRef record, uint8_t field) {
    XAAttributeObject *fields = XAAttributeGetFields(record);
    fields->unmade &= static_cast<uint8_t>(~field);
    return fields;
}

void XAAttributeSetName(XAAttributeRef record, CFStringRef name) {
    XAStoreField(&XAAttributeGetFieldToSet(record, kXAAttributeName)->name, name);
}

void XAAttributeSetValue(XAAttributeRef record, CFStringRef value) {
    XAStoreField(&XAAttributeGetFieldToSet(record, kXAAttributeValue)->value, value);
}

void XAAttributeSetData(XAAttributeRef record, CFDataRef data) {
    XAStoreField(&XAAttributeGetFieldToSet(record, kXAAttributeData)->data, data);
}

void XAAttributeClear(XAAttributeRef record) {
    XAAttributeSetName(record, nullptr);
    XAAttributeSetValue(record, nullptr);
    XAAttributeSetData(record, nullptr);
}

// The value as text: decoded as UTF-8 (or, failing that, ASCII) when the bytes look like UTF-8;
// otherwise the data object's description. NULL when bytes that look like UTF-8 do not decode.
// The text shares the data object's bytes (which XAAttributeLoad reads with a NUL after them)
// instead of copying them.
static CFStringRef XAAttributeCreateValueText(CFAllocatorRef allocator, CFDataRef data) {
    const uint8_t *bytes = CFDataGetBytePtr(data);
    CFIndex length = CFDataGetLength(data);
    if (!XABytesLookLikeUTF8(bytes, length)) {
        return CFCopyDescription(data);
    }
    CFStringRef text =
        XAStringCreateWithBytesOfObject(allocator, bytes, length, kCFStringEncodingUTF8, data);
    if (text == nullptr) {
        text =
            XAStringCreateWithBytesOfObject(allocator, bytes, length, kCFStringEncodingASCII, data);
    }
    return text;
}

// A value's buffer holds one zero byte past the queried size (the read is offered the size
// alone), so the bytes the read returns are always followed by a NUL.
static constexpr size_t XAAttributeValueSlack = 1;

// A data object of a copy of length bytes, with a NUL after them that the value text may rely
// on; NULL when memory fails.
static CFDataRef XAAttributeCreateData(CFAllocatorRef allocator, const uint8_t *bytes,
                                       size_t length) {
    const size_t size = length + XAAttributeValueSlack;
    auto *copy =
        static_cast<uint8_t *>(CFAllocatorAllocate(allocator, static_cast<CFIndex>(size), 0));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, bytes, length);
    copy[length] = 0;
    XAMallocHolder held(copy, allocator);
    return XADataCreateAdoptingBytes(allocator, held, static_cast<CFIndex>(length));
}

// Whether a record can be made of the value's bytes: it has a text unless its bytes look like
// UTF-8 and are not well-formed UTF-8 (which no ASCII reading rescues: such bytes always hold
// one of 0x80 or above). The ASCII run it starts with is passed over once, for both tests: a
// value that is all ASCII is looked at no further.
static bool XAAttributeValueHasText(const uint8_t *bytes, CFIndex length) {
    const CFIndex ascii = XAASCIIPrefixLength(bytes, length);
    if (ascii == length || !XABytesLookLikeUTF8(bytes + ascii, length - ascii)) {
        return true;
    }
    for (CFIndex at = ascii; at < length;) {
        const CFIndex sequence = XAUTF8SequenceLength(bytes + at, length - at);
        if (sequence == 0) {
            return false;
        }
        at += sequence;
        at += XAASCIIPrefixLength(bytes + at, length - at);
    }
    return true;
}

// The record that a snapshot's read of one value is made into, a try at a time.
struct XAAttributeMaking {
    CFAllocatorRef allocator;
    const char *name;
    size_t nameLength;
    CFRef<XAAttributeRef> record; // the newest try's
};

// The room of one try at the value: a new record that holds capacity bytes of value and then the
// name and its NUL, the record of the try before given back first (so that the budget
// allocator carves the new one where it stood). NULL when memory fails or the value would be
// longer than a record can say.
static uint8_t *XAAttributeGiveRoom(void *info, size_t capacity) {
    auto *making = static_cast<XAAttributeMaking *>(info);
    making->record.reset();
    if (capacity > UINT32_MAX) {
        return nullptr;
    }
    const size_t held = capacity + making->nameLength + 1;
    const auto extra = static_cast<CFIndex>(XAAttributeHeldOffset - sizeof(CFRuntimeBase) + held);
    auto *record =
        static_cast<XAAttributeObject *>(const_cast<void *>(XARuntimeCreateInstanceToFill(
            making->allocator, XAAttributeTypeID, extra, static_cast<CFIndex>(held))));
    if (record == nullptr) {
        return nullptr;
    }
    making->record = CFRef<XAAttributeRef>::adopt(record);
    return const_cast<uint8_t *>(XAAttributeHeldValue(record));
}

// The value is read straight into the record it is kept in: no buffer of its own, no copy.
XAAttributeRef XAAttributeCreateLoaded(CFAllocatorRef allocator, const XATarget &target,
                                       const char *name) {
    XAAttributeMaking making = {allocator, name, std::strlen(name), {}};
    XAValue value;
    value.room = {XAAttributeGiveRoom, &making};
    if (!XAReadValue(target, name, XAAttributeValueSlack, 0, &value).done() ||
        !XAAttributeValueHasText(value.data(), value.length)) {
        return nullptr;
    }
    XAAttributeObject *record = XAAttributeGetFields(making.record.get());
    const auto length = static_cast<size_t>(value.length);
    record->valueLength = static_cast<uint32_t>(length);
    record->unmade = kXAAttributeName | kXAAttributeValue | kXAAttributeData;
    // The read left the byte after the value zero: the value's NUL.
    auto *heldName = const_cast<uint8_t *>(XAAttributeHeldValue(record)) + length + 1;
    std::memcpy(heldName, name, making.nameLength + 1);
    return making.record.leak();
}

Boolean XAAttributeLoad(XAAttributeRef record, int descriptor, const char *name) {
    return XAAttributeLoadFromTarget(record, XATarget::OnDescriptor(descriptor, nullptr), name);
}

Boolean XAAttributeLoadFromTarget(XAAttributeRef record, const XATarget &target, const char *name) {
    CFAllocatorRef allocator = CFGetAllocator(record);
    XAValue value;
    value.allocator = allocator;
    if (!XAReadValue(target, name, XAAttributeValueSlack, 0, &value).done()) {
        return false;
    }
    auto data = CFRef<CFDataRef>::adopt(
        XADataCreateAdoptingBytes(allocator, value.bytes, static_cast<CFIndex>(value.length)));
    if (!data) {
        return false;
    }
    // Empty when the name's bytes are not well-formed UTF-8; the record still loads.
    auto nameString = CFRef<CFStringRef>::adopt(
        CFStringCreateWithCString(allocator, name, kCFStringEncodingUTF8));
    auto text = CFRef<CFStringRef>::adopt(XAAttributeCreateValueText(allocator, data.get()));
    if (!text) {
        return false;
    }
    XAAttributeSetData(record, data.get());
    XAAttributeSetName(record, nameString.get());
    XAAttributeSetValue(record, text.get());
    return true;
}
