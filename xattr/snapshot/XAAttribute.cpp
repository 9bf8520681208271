#include "snapshot/XAAttribute.h"

#include "reading/XAAttributeReading.h"
#include "reading/XABytesLookLikeUTF8.h"
#include "runtime/CFRef.h"
#include "runtime/XAMallocHolder.h"
#include "snapshot/XAAttributeObject.h"

static XAAttributeObject *XAAttributeGetFields(XAAttributeRef record) {
    return const_cast<XAAttributeObject *>(record);
}

static void XAAttributeFinalize(CFTypeRef cf) {
    XAAttributeClear(static_cast<XAAttributeRef>(cf));
}

XA_DEFINE_CLASS(XAAttribute);

XAAttributeRef XAAttributeCreate(CFAllocatorRef allocator) {
    return static_cast<XAAttributeRef>(CFRuntimeCreateInstance(
        allocator, XAAttributeTypeID, sizeof(XAAttributeObject) - sizeof(CFRuntimeBase), nullptr));
}

void XAAttributeSetName(XAAttributeRef record, CFStringRef name) {
    XAStoreField(&XAAttributeGetFields(record)->name, name);
}

void XAAttributeSetValue(XAAttributeRef record, CFStringRef value) {
    XAStoreField(&XAAttributeGetFields(record)->value, value);
}

void XAAttributeSetData(XAAttributeRef record, CFDataRef data) {
    XAStoreField(&XAAttributeGetFields(record)->data, data);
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
