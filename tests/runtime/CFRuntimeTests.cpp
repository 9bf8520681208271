// Reference counting, class registration, identity and descriptions, through a test class made
// with the same macros as the program's classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>

#include "RuntimeTestSupport.h"
#include "XATestObject.h"
#include "runtime/CFArray.h"
#include "runtime/CFData.h"
#include "runtime/CFRef.h"
#include "support/XATableRows.h"

namespace {

// Tests here share three pieces of global state: the registered test classes, the list of
// finalized objects and the fault switch. Registration comes first because the type IDs have to
// exist before an instance is created. Resetting the fault keeps finalizers in later tests from
// touching their own count.
class RuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        XATestRegisterClasses();
        gXATestFinalized.clear();
        gXATestFinalizeFault = XATestFinalizeFault::None;
    }
};

// ---- Lifecycle: every scenario takes one new instance and must end in exactly one finalize of
// it (and of every other instance it made), not before its last reference goes.

struct LifecycleRow {
    const char *name;
    // Gets the instance's one reference and must give it up, through whatever path it tests.
    std::function<void(XATestObjectRef)> scenario;
};

// Failures name the row, not its bytes.
void PrintTo(const LifecycleRow &row, std::ostream *out) {
    *out << row.name;
}

// A holder declared inside a scenario gives up its reference when the lambda returns, so rows that
// adopt the instance need no explicit release. Rows that only borrow it must call CFRelease
// themselves, or the final check finds no finalize.
const LifecycleRow kLifecycleRows[] = {
    {"ReleaseOnce", [](XATestObjectRef object) { CFRelease(object); }},
    {"RetainTwiceReleaseThrice",
     [](XATestObjectRef object) {
         EXPECT_EQ(CFRetain(object), object);
         CFRetain(object);
         // One reference from creation plus two retains makes 3. The two releases that follow
         // leave 1, so nothing may be finalized until the third.
         EXPECT_EQ(CFGetRetainCount(object), 3);
         CFRelease(object);
         CFRelease(object);
         EXPECT_TRUE(gXATestFinalized.empty());
         CFRelease(object);
     }},
    {"HolderAdopts",
     [](XATestObjectRef object) { auto held = CFRef<XATestObjectRef>::adopt(object); }},
    {"HolderRetainsBorrowed",
     [](XATestObjectRef object) {
         {
             // Unlike adopt, retain takes a reference of its own: the count goes to 2 and falls
             // back to 1 when the inner scope ends. The original reference is still the scenario's
             // to release.
             auto held = CFRef<XATestObjectRef>::retain(object);
             EXPECT_EQ(CFGetRetainCount(object), 2);
         }
         EXPECT_EQ(CFGetRetainCount(object), 1);
         CFRelease(object);
     }},
    {"HolderCopiesAndMoves",
     [](XATestObjectRef object) {
         auto first = CFRef<XATestObjectRef>::adopt(object);
         // Copying a holder retains, so the count goes from 1 to 2. The move below only transfers
         // a reference, so the count stays at 2 and the source becomes empty.
         CFRef<XATestObjectRef> copy = first;
         EXPECT_EQ(CFGetRetainCount(object), 2);
         CFRef<XATestObjectRef> moved = std::move(first);
         EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): a moved-from holder is empty
         EXPECT_EQ(CFGetRetainCount(object), 2);
         // Assigning an empty holder releases what copy held, taking the count from 2 to 1. The
         // last reference is in moved and goes when the lambda returns.
         copy = CFRef<XATestObjectRef>();
         EXPECT_EQ(CFGetRetainCount(object), 1);
     }},
    {"HolderAssignmentReleasesOld",
     [](XATestObjectRef object) {
         auto held = CFRef<XATestObjectRef>::adopt(object);
         // The new instance is created while the old one is still alive, so the two cannot share
         // an address and the test's count per address stays meaningful. The assignment then drops
         // the old instance, giving one entry here; the new one follows when held goes out of
         // scope.
         held = CFRef<XATestObjectRef>::adopt(XATestObjectCreate(kCFAllocatorDefault));
         EXPECT_EQ(gXATestFinalized.size(), 1u);
     }},
    {"HolderLeaksToCaller",
     [](XATestObjectRef object) {
         auto held = CFRef<XATestObjectRef>::adopt(object);
         // leak empties the holder without releasing, so the count stays at 1 and the reference
         // becomes the caller's to release by hand.
         XATestObjectRef out = held.leak();
         EXPECT_FALSE(held);
         EXPECT_EQ(CFGetRetainCount(out), 1);
         CFRelease(out);
     }},
    {"ArrayReleasedWithElement",
     [](XATestObjectRef object) {
         CFMutableArrayRef array =
             CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
         ASSERT_TRUE(CFArrayAppendValue(array, object));
         // This leaves the array's reference as the only one. The instance must survive until the
         // array itself is released below.
         CFRelease(object);
         EXPECT_TRUE(gXATestFinalized.empty());
         CFRelease(array);
     }},
    {"ArrayEmptied",
     [](XATestObjectRef object) {
         auto array = CFRef<CFMutableArrayRef>::adopt(
             CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
         CFArrayAppendValue(array.get(), object);
         // Appending the same object twice takes two references, one for each slot. The count goes
         // 1, 3, then 2 after the release, and emptying the array must drop both but finalize only
         // once.
         CFArrayAppendValue(array.get(), object);
         CFRelease(object);
         CFArrayRemoveAllValues(array.get());
         // Checked while the array is still alive, so the finalize is shown to come from the
         // emptying and not from the array's own end.
         EXPECT_EQ(gXATestFinalized.size(), 1u);
         EXPECT_EQ(CFArrayGetCount(array.get()), 0);
     }},
    {"HeldByAnotherInstance",
     [](XATestObjectRef object) {
         XATestObjectRef owner = XATestOtherCreate(kCFAllocatorDefault);
         // The owner must take its own reference here, because the scenario gives up its reference
         // on the next line. Releasing the owner then finalizes both, which leaves two different
         // entries in the list.
         XATestObjectSetHeld(owner, object);
         CFRelease(object);
         EXPECT_TRUE(gXATestFinalized.empty());
         CFRelease(owner);
     }},
};

// WithParamInterface is used instead of TestWithParam because RuntimeTest already derives from
// testing::Test, and a second copy of that base would make its members ambiguous.
class LifecycleTest : public RuntimeTest, public ::testing::WithParamInterface<LifecycleRow> {};

TEST_P(LifecycleTest, EndsInExactlyOneFinalize) {
    XATestObjectRef object = XATestObjectCreate(kCFAllocatorDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(CFGetRetainCount(object), 1);
    GetParam().scenario(object);
    // By now object points to a finalized instance. It may be compared as an address but must not
    // be passed to the runtime again.
    EXPECT_EQ(std::count(gXATestFinalized.begin(), gXATestFinalized.end(), object), 1);
    // This covers the other instances a scenario made, such as an owner or a replacement: none of
    // them may appear twice either.
    for (const void *finalized : gXATestFinalized) {
        EXPECT_EQ(std::count(gXATestFinalized.begin(), gXATestFinalized.end(), finalized), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Runtime, LifecycleTest, ::testing::ValuesIn(kLifecycleRows),
                         xatest::RowName);

#ifndef NDEBUG
// The count is zero while finalize runs, so a finalizer that touches its own count is caught.
// The fault is set inside the dying child only.
using RuntimeDeathTest = RuntimeTest;

// EXPECT_DEATH runs its block in a child process and matches the text against what the child
// writes to stderr, so the text must stay in step with the assertion's message. GoogleTest also
// runs suites whose names end in DeathTest ahead of the others.
TEST_F(RuntimeDeathTest, RetainAfterLastReleaseAsserts) {
    EXPECT_DEATH(
        {
            gXATestFinalizeFault = XATestFinalizeFault::RetainSelf;
            CFRelease(XATestObjectCreate(kCFAllocatorDefault));
        },
        "last reference");
}

// The finalizer releases its own object while the count is already zero. The expected message
// differs from the retain case, so one assertion cannot stand in for the other.
TEST_F(RuntimeDeathTest, OverReleaseAsserts) {
    EXPECT_DEATH(
        {
            gXATestFinalizeFault = XATestFinalizeFault::ReleaseSelf;
            CFRelease(XATestObjectCreate(kCFAllocatorDefault));
        },
        "over-release");
}
#endif

// ---- Registration and instances

TEST_F(RuntimeTest, RegistrationRefusesBadRecords) {
    // Apart from its name, this record differs from kBare in DefaultCallBacks only in its first
    // field, 1 instead of 0. That field alone has to cause the refusal, since kBare's null
    // call-backs are accepted.
    static const CFRuntimeClass kVersionOne = {1,       "Bad",   nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(CFRuntimeRegisterClass(nullptr), kCFRuntimeNotATypeID);
    EXPECT_EQ(CFRuntimeRegisterClass(&kVersionOne), kCFRuntimeNotATypeID);
    // No class is registered under 100000, so creation must answer null instead of looking up a
    // class that does not exist.
    EXPECT_EQ(CFRuntimeCreateInstance(kCFAllocatorDefault, 100000, 8, nullptr), nullptr);
    EXPECT_EQ(CFRuntimeGetClassWithTypeID(kCFRuntimeNotATypeID), nullptr);
}

TEST_F(RuntimeTest, InstanceCarriesItsClassAndAllocator) {
    auto object = CFRef<XATestObjectRef>::adopt(XATestObjectCreate(kCFAllocatorDefault));
    EXPECT_NE(XATestObjectTypeID, kCFRuntimeNotATypeID);
    EXPECT_NE(XATestObjectTypeID, XATestOtherTypeID);
    EXPECT_EQ(CFGetTypeID(object.get()), XATestObjectGetTypeID());
    EXPECT_STREQ(CFRuntimeGetClassWithTypeID(XATestObjectTypeID)->className, "XATestObject");
    // The object was created with kCFAllocatorDefault but must report the actual allocator that
    // CFAllocatorGetDefault returns.
    EXPECT_EQ(CFGetAllocator(object.get()), CFAllocatorGetDefault());
}

// The built-in classes are in place before anything registers a class.
TEST_F(RuntimeTest, BuiltInClassesAreRegistered) {
    // The allocator's type ID is read from an instance, which also checks that a static allocator
    // carries its class like an object made at run time.
    const std::pair<CFTypeID, const char *> builtIns[] = {
        {CFStringGetTypeID(), "CFString"},
        {CFDataGetTypeID(), "CFData"},
        {CFArrayGetTypeID(), "CFArray"},
        {CFGetTypeID(kCFAllocatorMalloc), "CFAllocator"},
    };
    for (const auto &[typeID, name] : builtIns) {
        const CFRuntimeClass *cls = CFRuntimeGetClassWithTypeID(typeID);
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_STREQ(cls->className, name);
    }
}

// The static allocators take retains and releases without being counted or freed.
TEST_F(RuntimeTest, AllocatorsSurviveRetainAndRelease) {
    // One retain is followed by two releases. A counted object would end one below its starting
    // count, so an unchanged count shows that neither call has an effect.
    const CFIndex before = CFGetRetainCount(kCFAllocatorSystemDefault);
    CFRetain(kCFAllocatorSystemDefault);
    CFRelease(kCFAllocatorSystemDefault);
    CFRelease(kCFAllocatorSystemDefault);
    EXPECT_EQ(CFGetRetainCount(kCFAllocatorSystemDefault), before);
    EXPECT_EQ(CFAllocatorGetDefault(), kCFAllocatorSystemDefault);
}

// ---- Identity

TEST_F(RuntimeTest, EqualityAndHashAreByIdentity) {
    auto one = CFRef<XATestObjectRef>::adopt(XATestObjectCreate(kCFAllocatorDefault));
    auto two = CFRef<XATestObjectRef>::adopt(XATestObjectCreate(kCFAllocatorDefault));
    EXPECT_TRUE(CFEqual(one.get(), one.get()));
    EXPECT_FALSE(CFEqual(one.get(), two.get()));
    // The hash is the object's address, as the next line checks. The two can only be relied on to
    // differ because both objects are alive at the same time.
    EXPECT_NE(CFHash(one.get()), CFHash(two.get()));
    EXPECT_EQ(CFHash(one.get()), reinterpret_cast<uintptr_t>(one.get()));
}

TEST_F(RuntimeTest, DifferentTypesAreNeverEqual) {
    auto text =
        CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, "a", kCFStringEncodingUTF8));
    auto object = CFRef<XATestObjectRef>::adopt(XATestObjectCreate(kCFAllocatorDefault));
    EXPECT_FALSE(CFEqual(text.get(), object.get()));
}

// ---- Descriptions

struct DescribedClass {
    const char *name;
    XATestObjectRef (*create)(CFAllocatorRef);
    // This is a pointer because the table is built before SetUp registers the classes. A copied
    // value would be taken too early, whereas the pointer is read when the test runs.
    const CFTypeID *typeID;
};

// Failures name the row, not its bytes.
void PrintTo(const DescribedClass &row, std::ostream *out) {
    *out << row.name;
}

const DescribedClass kDescribedClasses[] = {
    {"XATestObject", XATestObjectCreate, &XATestObjectTypeID},
    {"XATestOther", XATestOtherCreate, &XATestOtherTypeID},
};

class DescriptionTest : public RuntimeTest, public ::testing::WithParamInterface<DescribedClass> {};

TEST_P(DescriptionTest, NamesTheClassAndTheAddress) {
    auto object = CFRef<XATestObjectRef>::adopt(GetParam().create(kCFAllocatorDefault));
    const std::string expected =
        std::string("[") + GetParam().name + ": " + AddressText(object.get()) + "]";
    EXPECT_EQ(DescriptionOf(object.get()), expected);

    const CFRuntimeClass *cls = CFRuntimeGetClassWithTypeID(*GetParam().typeID);
    // The class's own call-backs are called directly here, besides the path through DescriptionOf
    // above. Both return a string the caller owns, so each is adopted.
    auto debug = CFRef<CFStringRef>::adopt(cls->copyDebugDesc(object.get()));
    auto formatting = CFRef<CFStringRef>::adopt(cls->copyFormattingDesc(object.get(), nullptr));
    EXPECT_EQ(TextOf(debug.get()), expected);
    EXPECT_TRUE(CFEqual(debug.get(), formatting.get()));
    // The description must be allocated with the described object's allocator, not simply with any
    // default.
    EXPECT_EQ(CFGetAllocator(debug.get()), CFGetAllocator(object.get()));
}

INSTANTIATE_TEST_SUITE_P(Runtime, DescriptionTest, ::testing::ValuesIn(kDescribedClasses),
                         xatest::RowName);

// A class that leaves every call-back to the runtime still describes itself and compares.
TEST_F(RuntimeTest, DefaultCallBacks) {
    static const CFRuntimeClass kBare = {0,       "XABare", nullptr, nullptr, nullptr,
                                         nullptr, nullptr,  nullptr, nullptr};
    // A function-local static registers the class once per process, so repeating the test does not
    // add another class each time.
    static const CFTypeID bareTypeID = CFRuntimeRegisterClass(&kBare);
    ASSERT_NE(bareTypeID, kCFRuntimeNotATypeID);
    auto one = CFRef<CFTypeRef>::adopt(CFRuntimeCreateInstance(nullptr, bareTypeID, 8, nullptr));
    auto two = CFRef<CFTypeRef>::adopt(CFRuntimeCreateInstance(nullptr, bareTypeID, 8, nullptr));
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(CFEqual(one.get(), one.get()));
    EXPECT_FALSE(CFEqual(one.get(), two.get()));
    EXPECT_EQ(CFHash(one.get()), reinterpret_cast<uintptr_t>(one.get()));
    EXPECT_EQ(DescriptionOf(one.get()), "[XABare: " + AddressText(one.get()) + "]");
}

} // namespace
