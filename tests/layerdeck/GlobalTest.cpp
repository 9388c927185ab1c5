// The layer library's entry, its global object and its class registrations.

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/LibraryCursors.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

// Load is called by name through the member table, so the table is checked first. The hand cursor
// is looked up after Load and must then exist.
TEST(LayerdeckGlobal, IsRegisteredUnderTheLibraryNameAndLoadsTheCursors)
{
    pw::Ref<pw::Object> global = pw::ClassRegistry::create("layerdeck", "GLOBAL");
    ASSERT_TRUE(pw::refCast<layerdeck::Global>(global));
    ASSERT_NE(global->memberTable(), nullptr);
    pw::invoke(global, "Load", pw::kMethod);
    EXPECT_NE(layerdeck::libraryCursor(layerdeck::qoMPHand), nullptr);
}
