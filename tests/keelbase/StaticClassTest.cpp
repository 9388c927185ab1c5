/*
 * Checks what a StaticClass answers when its subclass supplies nothing but a name, and that
 * staticInstance hands out one object per thread.
 */
#include "keelbase/core/Lib.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/core/ThreadState.h"

#include <gtest/gtest.h>

#include <thread>

using namespace keelbase;

namespace {
struct ProbeStatic : StaticClass {
    ProbeStatic() : StaticClass("Probe") {}
};
}  // namespace

TEST(StaticClass, FixedClassAnswers)
{
    pw::Ref<ProbeStatic> probe = staticInstance<ProbeStatic>();
    pw::Variant any(1);
    EXPECT_EQ(probe->Name(), "Probe");
    EXPECT_EQ(probe->ToString(), "Keelbase.Probe");
    EXPECT_EQ(probe->Parent().get(), static_cast<pw::ILib*>(internalLib().get()));
    EXPECT_FALSE(probe->Host());
    EXPECT_FALSE(probe->NewInstance());
    EXPECT_FALSE(probe->NullInstance());
    EXPECT_FALSE(probe->WithInstanceMember());
    EXPECT_FALSE(probe->IsTypeOf(any));
    EXPECT_FALSE(probe->Convert(any));
}

TEST(StaticClass, OneInstancePerThread)
{
    pw::Ref<ProbeStatic> here = staticInstance<ProbeStatic>();
    EXPECT_EQ(here.get(), staticInstance<ProbeStatic>().get());
    ProbeStatic* there = nullptr;
    // Only the address leaves the thread, since the object may be gone once the thread ends; it is
    // compared and never followed. The reference held in here keeps that address from being
    // reused.
    std::thread([&] { there = staticInstance<ProbeStatic>().get(); }).join();
    EXPECT_NE(there, here.get());
}
