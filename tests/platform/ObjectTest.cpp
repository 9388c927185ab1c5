#include "interfaces/ObjectProtocol.h"

#include <gtest/gtest.h>

using namespace pw;

namespace {
// Counts live instances so tests can see when an object really ends.
struct Probe : IObject, ICloneable {
    static inline int live = 0;
    Probe() { ++live; }
    ~Probe() override { --live; }
    bool Equals(Variant& v) override { return v.isObject() && v.toObject().get() == static_cast<Object*>(this); }
    int32_t GetHashcode() override { return 7; }
    QString ToString() override { return QStringLiteral("Probe"); }
    Ref<Object> Clone() override { return makeRef<Probe>(); }
};
}  // namespace

TEST(Object, ReferenceCountingEndsTheObjectWithItsLastReference)
{
    {
        Ref<Probe> a = makeRef<Probe>();
        Ref<Probe> b = a;
        EXPECT_EQ(a->refCount(), 2);
        a.reset();
        EXPECT_EQ(Probe::live, 1);
        EXPECT_EQ(b->refCount(), 1);
    }
    EXPECT_EQ(Probe::live, 0);
}

TEST(Object, TwoInterfacesShareOneCount)
{
    Ref<Probe> probe = makeRef<Probe>();
    Ref<IObject> asObject = probe;
    Ref<ICloneable> asCloneable = refCast<ICloneable>(asObject);
    ASSERT_TRUE(asCloneable);
    EXPECT_EQ(probe->refCount(), 3);
    EXPECT_TRUE(asObject == asCloneable);  // one identity through both
    probe.reset();
    asObject.reset();
    EXPECT_EQ(Probe::live, 1);
    asCloneable.reset();
    EXPECT_EQ(Probe::live, 0);
}

TEST(Object, CastToAnInterfaceNotImplementedGivesNothing)
{
    Ref<IObject> probe = makeRef<Probe>();
    EXPECT_FALSE(refCast<IEnumerator>(probe));
    EXPECT_FALSE(refCast<IObject>(Ref<Object>()));
}

TEST(Object, WeakReferenceAnswersGoneAfterItsTargetEnds)
{
    WeakRef<Probe> weak;
    EXPECT_TRUE(weak.expired());
    {
        Ref<Probe> strong = makeRef<Probe>();
        weak = WeakRef<Probe>(strong);
        WeakRef<Probe> copy = weak;
        Ref<Probe> locked = copy.lock();
        EXPECT_EQ(locked.get(), strong.get());
        EXPECT_EQ(strong->refCount(), 2);  // weak references do not count
    }
    EXPECT_EQ(Probe::live, 0);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(weak.lock());
}

TEST(Object, WeakReferenceDoesNotKeepItsTargetAlive)
{
    Ref<Probe> strong = makeRef<Probe>();
    WeakRef<IObject> weak{Ref<IObject>(strong)};
    EXPECT_EQ(strong->refCount(), 1);
    strong.reset();
    EXPECT_EQ(Probe::live, 0);
    EXPECT_FALSE(weak.lock());
}
