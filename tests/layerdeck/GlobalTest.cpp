// The layer library's entry, its global object and its class registrations.

#include "layerdeck/layers/Global.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

TEST(LayerdeckGlobal, IsRegisteredUnderTheLibraryNameWithoutTheCursorsYet)
{
    pw::Ref<pw::Object> global = pw::ClassRegistry::create("layerdeck", "GLOBAL");
    ASSERT_TRUE(pw::refCast<layerdeck::Global>(global));
    ASSERT_NE(global->memberTable(), nullptr);
    EXPECT_THROW(pw::invoke(global, "Load", pw::kMethod), pw::Error);
}
