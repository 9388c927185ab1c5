// The counting of objects as release builds have it, with the internal
// checks off: this program compiles the object protocol itself that way.

#undef PW_INTERNAL_CHECKS
#define PW_INTERNAL_CHECKS 0
#include "platform/Object.cpp"

#include <gtest/gtest.h>

using namespace pw;

namespace {
// Takes references to itself while it is destroyed, as cleanup code that
// hands "this" to a helper does.
struct SelfInDestructor : Object {
    static inline int destructorRuns = 0;
    ~SelfInDestructor() override
    {
        ++destructorRuns;
        Ref<SelfInDestructor> self(this);
        Ref<SelfInDestructor> again = self;
        WeakRef<SelfInDestructor> weak(this);
        lockedWhileEnding = !weak.lock().isNothing();
    }
    static inline bool lockedWhileEnding = true;
};
}  // namespace

TEST(ObjectChecksOff, AReferenceTakenInADestructorEndsTheObjectOnce)
{
    makeRef<SelfInDestructor>().reset();
    EXPECT_EQ(SelfInDestructor::destructorRuns, 1);
    EXPECT_FALSE(SelfInDestructor::lockedWhileEnding);  // a weak reference already sees it gone
}
