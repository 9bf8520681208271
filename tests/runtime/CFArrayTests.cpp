// Mutable arrays: the references they hold, order, capacity and plain-pointer arrays.
#include <gtest/gtest.h>

#include <vector>

#include "RuntimeTestSupport.h"
#include "XATestObject.h"
#include "runtime/CFArray.h"

namespace {

using ArrayRef = CFRef<CFMutableArrayRef>;
using ObjectRef = CFRef<XATestObjectRef>;

// gXATestFinalized is one list shared by the whole process, and finalized test objects are
// recorded in it. Each test therefore starts by clearing it, or a check that nothing has been
// finalized yet would trip over entries left by an earlier test.
class ArrayTest : public ::testing::Test {
  protected:
    void SetUp() override { gXATestFinalized.clear(); }

    // Each holder adopts the reference its object was created with, so every object starts at a
    // count of 1. In the tests below, whatever stands above 1 belongs to the array.
    static std::vector<ObjectRef> MakeObjects(int count) {
        std::vector<ObjectRef> objects;
        objects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; i++) {
            objects.push_back(ObjectRef::adopt(XATestObjectCreate(kCFAllocatorDefault)));
        }
        return objects;
    }
};

// Past several growths of the block: every element retained once, in order, lent on reading.
TEST_F(ArrayTest, HoldsOneReferencePerElementInOrder) {
    std::vector<ObjectRef> objects = MakeObjects(37);
    // A capacity of 0 sets no limit: all 37 appends succeed here, while the array made with
    // capacity 2 further down refuses its third.
    ArrayRef array = ArrayRef::adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const ObjectRef &object : objects) {
        ASSERT_TRUE(CFArrayAppendValue(array.get(), object.get()));
    }
    ASSERT_EQ(CFArrayGetCount(array.get()), 37);
    for (CFIndex i = 0; i < 37; i++) {
        EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), i), objects[i].get());
        // One reference belongs to the holder in objects and one to the array. Reading the element
        // on the line before must not add a third.
        EXPECT_EQ(CFGetRetainCount(objects[i].get()), 2);
    }
    CFArrayRemoveAllValues(array.get());
    EXPECT_EQ(CFArrayGetCount(array.get()), 0);
    for (const ObjectRef &object : objects) {
        EXPECT_EQ(CFGetRetainCount(object.get()), 1);
    }
    ASSERT_TRUE(CFArrayAppendValue(array.get(), objects[0].get())); // usable after emptying
    EXPECT_EQ(CFGetRetainCount(objects[0].get()), 2);
}

// The array's last reference takes its elements' references with it.
TEST_F(ArrayTest, ReleasingTheArrayReleasesItsElements) {
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (int i = 0; i < 3; i++) {
        XATestObjectRef object = XATestObjectCreate(kCFAllocatorDefault);
        CFArrayAppendValue(array, object);
        // From here the array owns the only reference, so the object's life depends on the array
        // alone.
        CFRelease(object);
    }
    EXPECT_TRUE(gXATestFinalized.empty());
    CFRelease(array);
    EXPECT_EQ(gXATestFinalized.size(), 3u);
}

TEST_F(ArrayTest, CapacityLimitsAppends) {
    std::vector<ObjectRef> objects = MakeObjects(3);
    ArrayRef array = ArrayRef::adopt(CFArrayCreateMutable(nullptr, 2, &kCFTypeArrayCallBacks));
    EXPECT_TRUE(CFArrayAppendValue(array.get(), objects[0].get()));
    EXPECT_TRUE(CFArrayAppendValue(array.get(), objects[1].get()));
    // The limit is a refusal, not a growth hint: the third append returns false and the count
    // stays at 2.
    EXPECT_FALSE(CFArrayAppendValue(array.get(), objects[2].get()));
    EXPECT_EQ(CFArrayGetCount(array.get()), 2);
    // A refused append must leave no retain behind, or the object would leak. The count of 1 is
    // the holder's own.
    EXPECT_EQ(CFGetRetainCount(objects[2].get()), 1);
}

// Without call-backs the array holds plain pointers and owns nothing.
TEST_F(ArrayTest, WithoutCallBacksHoldsPlainPointers) {
    static int values[3];
    ArrayRef array = ArrayRef::adopt(CFArrayCreateMutable(nullptr, 0, nullptr));
    for (int &value : values) {
        // These are addresses of plain ints, not runtime objects, so any attempt to retain them
        // would treat an int as an object header.
        ASSERT_TRUE(CFArrayAppendValue(array.get(), &value));
    }
    EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 2), &values[2]);
}

TEST_F(ArrayTest, EqualityAndDescription) {
    std::vector<ObjectRef> objects = MakeObjects(2);
    ArrayRef one = ArrayRef::adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    ArrayRef two = ArrayRef::adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // Both arrays get the same instance on purpose. Test objects compare by identity, so two
    // separate instances would already make the arrays unequal.
    CFArrayAppendValue(one.get(), objects[0].get());
    CFArrayAppendValue(two.get(), objects[0].get());
    EXPECT_TRUE(CFEqual(one.get(), two.get()));
    // Now one array has one element and the other two, with the same first element, so a matching
    // prefix is not enough for equality.
    CFArrayAppendValue(two.get(), objects[1].get());
    EXPECT_FALSE(CFEqual(one.get(), two.get()));
    EXPECT_EQ(CFGetTypeID(one.get()), CFArrayGetTypeID());
    EXPECT_EQ(DescriptionOf(two.get()), "[CFArray: " + AddressText(two.get()) + ", 2 values]");
}

} // namespace
