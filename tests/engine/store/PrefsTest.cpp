// The static facade reaches the running runtime's store, and only that one.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/store/Prefs.h"
#include "engine/store/SettingsStore.h"

using namespace Corvala::Engine;

// Without an Install call the facade still has a store to work on. LIFE is unset at first, so the
// first read gives the passed default 3, and after the write the same call gives 2.
TEST(Prefs, ARuntimeWithoutAStoreGetsAnEmptyOneOfItsOwn) {
    {
        Runtime first;
        EXPECT_EQ(Prefs::ReadInt("LIFE", 3), 3);
        Prefs::WriteInt("LIFE", 2);
        EXPECT_EQ(Prefs::ReadInt("LIFE", 3), 2);
        EXPECT_TRUE(Prefs::Flush());
        // The addresses are compared, so the facade must reach the runtime's own object and not an
        // equal copy.
        EXPECT_EQ(&Prefs::Store(), first.Find<SettingsStore>());
    }
    // The block above destroys the first runtime before this one starts.
    Runtime second;
    EXPECT_FALSE(Prefs::Has("LIFE")) << "the first runtime's values went with it";
}

TEST(Prefs, DelegatesToTheRuntimesStore) {
    Runtime rt;
    auto& store = rt.Install<SettingsStore>(std::make_unique<MemoryStorage>(), "test-settings");
    EXPECT_EQ(&Prefs::Store(), &store);
    Prefs::WriteInt("DIAMOND", 7);
    Prefs::WriteText("BACKGROUND_COLOR", "AAAA");
    EXPECT_EQ(store.ReadInt("DIAMOND"), 7);
    EXPECT_EQ(Prefs::ReadText("BACKGROUND_COLOR"), "AAAA");
    EXPECT_TRUE(Prefs::Has("DIAMOND"));
    EXPECT_TRUE(store.Dirty());
    EXPECT_TRUE(Prefs::Flush());
    EXPECT_FALSE(store.Dirty());
}
