// The operations every object supports, dispatched through its class record.
#include "runtime/CFBase.h"

#include <cassert>

#include "runtime/CFAllocator.h"
#include "runtime/CFInternal.h"
#include "runtime/CFString.h"

namespace {

const CFRuntimeClass *ClassOf(CFTypeRef cf) {
    return CFRuntimeGetClassWithTypeID(CFRuntimeGetBase(cf)->typeID);
}

} // namespace

CFTypeRef CFRetain(CFTypeRef cf) {
    assert(cf != nullptr);
    if (cf == nullptr) {
        return nullptr;
    }
    CFRuntimeBase *base = CFRuntimeGetBase(cf);
    // Zero means the object is being finalized: a retain now would resurrect a dying object.
    assert(base->retainCount > 0 && "retain of an object whose last reference is gone");
    if (base->retainCount != kCFStaticRetainCount) {
        base->retainCount++;
    }
    return cf;
}

void CFRelease(CFTypeRef cf) {
    assert(cf != nullptr);
    if (cf == nullptr) {
        return;
    }
    CFRuntimeBase *base = CFRuntimeGetBase(cf);
    assert(base->retainCount > 0 && "over-release");
    if (base->retainCount == kCFStaticRetainCount || base->retainCount <= 0) {
        return;
    }
    // The count stays at zero while finalize runs, so that the assertions above catch a finalizer
    // that retains or releases its own instance.
    if (--base->retainCount > 0) {
        return;
    }
    const CFRuntimeClass *cls = ClassOf(cf);
    if (cls != nullptr && cls->finalize != nullptr) {
        cls->finalize(cf);
    }
    CFAllocatorRef allocator = base->allocator;
    CFAllocatorDeallocate(allocator, base);
    CFRelease(allocator);
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
    assert(cf != nullptr);
    return cf == nullptr ? 0 : CFRuntimeGetBase(cf)->retainCount;
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
    assert(cf != nullptr);
    return cf == nullptr ? kCFRuntimeNotATypeID : CFRuntimeGetBase(cf)->typeID;
}

CFAllocatorRef CFGetAllocator(CFTypeRef cf) {
    assert(cf != nullptr);
    return cf == nullptr ? CFAllocatorGetDefault() : CFRuntimeGetBase(cf)->allocator;
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
    if (cf1 == cf2) {
        return true;
    }
    if (cf1 == nullptr || cf2 == nullptr || CFGetTypeID(cf1) != CFGetTypeID(cf2)) {
        return false;
    }
    const CFRuntimeClass *cls = ClassOf(cf1);
    return cls != nullptr && cls->equal != nullptr && cls->equal(cf1, cf2);
}

CFHashCode CFHash(CFTypeRef cf) {
    assert(cf != nullptr);
    if (cf == nullptr) {
        return 0;
    }
    const CFRuntimeClass *cls = ClassOf(cf);
    if (cls != nullptr && cls->hash != nullptr) {
        return cls->hash(cf);
    }
    return CFAddressNumber(cf);
}

CFStringRef CFCopyDescription(CFTypeRef cf) {
    if (cf == nullptr) {
        return nullptr;
    }
    const CFRuntimeClass *cls = ClassOf(cf);
    if (cls != nullptr && cls->copyDebugDesc != nullptr) {
        return cls->copyDebugDesc(cf);
    }
    if (cls != nullptr && cls->copyFormattingDesc != nullptr) {
        return cls->copyFormattingDesc(cf, nullptr);
    }
    const char *className = cls != nullptr ? cls->className : "CFType";
    // The same form as the program's own classes: the class name and the address.
    return CFStringCreateWithFormat(CFGetAllocator(cf), nullptr, "[%s: 0x%016lx]", className,
                                    CFAddressNumber(cf));
}
