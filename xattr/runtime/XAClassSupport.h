// What every class of the program shares: identity equality, identity hashing, the one-line
// description, and the naming of each class's record, type-ID slot and registration.
#pragma once

#include "runtime/CFAllocator.h"
#include "runtime/CFRuntime.h"
#include "runtime/CFString.h"

// True exactly when both references are the same instance.
Boolean XAIdentityEqual(CFTypeRef cf1, CFTypeRef cf2);
// The instance's address taken as an unsigned number.
CFHashCode XAIdentityHash(CFTypeRef cf);
// "[<className>: 0x<16 hex digits>]" in the instance's own allocator; a new string, or NULL.
CFStringRef XACopyClassDescription(CFTypeRef cf, CFDictionaryRef formatOptions,
                                   const char *className);

// Releases the object that *field holds, if any, and clears the field: a finalizer's step.
template <typename T> inline void XAReleaseField(T *field) {
    if (*field != nullptr) {
        CFRelease(*field);
        *field = nullptr;
    }
}

// The setter rule: retain the new object (if any), release the old one (if any), then store,
// so that storing the object already held is safe. NULL empties the field.
template <typename T> inline void XAStoreField(T *field, T object) {
    if (object != nullptr) {
        CFRetain(object);
    }
    if (*field != nullptr) {
        CFRelease(*field);
    }
    *field = object;
}

// Declares a class's public pieces: its type-ID slot, its registration and its type-ID getter.
#define XA_DECLARE_CLASS(Name)                                                                     \
    extern CFTypeID Name##TypeID;                                                                  \
    void Name##RegisterClass(void);                                                                \
    CFTypeID Name##GetTypeID(void);

// Defines a class's call-backs, record, slot and registration. The finalizer Name##Finalize
// must be declared before this is used. Invoked as a statement, `XA_DEFINE_CLASS(Name);`, so
// that tools that read the file without expanding it see the functions after it.
#define XA_DEFINE_CLASS(Name)                                                                      \
    static Boolean Name##Equal(CFTypeRef cf1, CFTypeRef cf2) {                                     \
        return XAIdentityEqual(cf1, cf2);                                                          \
    }                                                                                              \
    static CFHashCode Name##Hash(CFTypeRef cf) {                                                   \
        return XAIdentityHash(cf);                                                                 \
    }                                                                                              \
    static CFStringRef Name##CopyFormattingDescription(CFTypeRef cf, CFDictionaryRef options) {    \
        return XACopyClassDescription(cf, options, #Name);                                         \
    }                                                                                              \
    static CFStringRef Name##CopyDebugDescription(CFTypeRef cf) {                                  \
        return Name##CopyFormattingDescription(cf, NULL);                                          \
    }                                                                                              \
    static const CFRuntimeClass Name##Class = {                                                    \
        0,                                                                                         \
        #Name,                                                                                     \
        NULL,                                                                                      \
        NULL,                                                                                      \
        Name##Finalize,                                                                            \
        Name##Equal,                                                                               \
        Name##Hash,                                                                                \
        Name##CopyFormattingDescription,                                                           \
        Name##CopyDebugDescription,                                                                \
    };                                                                                             \
    CFTypeID Name##TypeID = kCFRuntimeNotATypeID;                                                  \
    void Name##RegisterClass(void) {                                                               \
        Name##TypeID = CFRuntimeRegisterClass(&Name##Class);                                       \
    }                                                                                              \
    CFTypeID Name##GetTypeID(void) {                                                               \
        return Name##TypeID;                                                                       \
    }                                                                                              \
    static_assert(true, "XA_DEFINE_CLASS(Name) is written with a semicolon")
