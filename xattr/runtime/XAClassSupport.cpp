// The identity behaviour and the description text shared by the program's classes.
#include "runtime/XAClassSupport.h"

#include "runtime/CFInternal.h"

Boolean XAIdentityEqual(CFTypeRef cf1, CFTypeRef cf2) {
    return cf1 == cf2;
}

CFHashCode XAIdentityHash(CFTypeRef cf) {
    return CFAddressNumber(cf);
}

CFStringRef XACopyClassDescription(CFTypeRef cf, CFDictionaryRef formatOptions,
                                   const char *className) {
    return CFStringCreateWithFormat(CFGetAllocator(cf), formatOptions, "[%s: 0x%016lx]", className,
                                    CFAddressNumber(cf));
}
