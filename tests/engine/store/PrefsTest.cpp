// The static facade: a stand-in until a store is bound, then the bound store.
#include "engine/store/Prefs.h"

#include <gtest/gtest.h>

#include "engine/store/SettingsStore.h"

using namespace Corvala::Engine;

TEST(Prefs, UsesAStandInUntilBound) {
    Prefs::Bind(nullptr);
    EXPECT_FALSE(Prefs::IsBound());
    EXPECT_EQ(Prefs::ReadInt("LIFE", 3), 3);
    Prefs::WriteInt("LIFE", 2);
    EXPECT_EQ(Prefs::ReadInt("LIFE", 3), 2);
    EXPECT_TRUE(Prefs::Flush());
    Prefs::Bind(nullptr);  // a fresh stand-in
    EXPECT_FALSE(Prefs::Has("LIFE"));
}

TEST(Prefs, DelegatesToTheBoundStore) {
    SettingsStore store(std::make_unique<MemoryStorage>(), "test-settings");
    Prefs::Bind(&store);
    EXPECT_TRUE(Prefs::IsBound());
    EXPECT_EQ(&Prefs::Bound(), &store);
    Prefs::WriteInt("DIAMOND", 7);
    Prefs::WriteText("BACKGROUND_COLOR", "AAAA");
    EXPECT_EQ(store.ReadInt("DIAMOND"), 7);
    EXPECT_EQ(Prefs::ReadText("BACKGROUND_COLOR"), "AAAA");
    EXPECT_TRUE(Prefs::Has("DIAMOND"));
    EXPECT_TRUE(store.Dirty());
    EXPECT_TRUE(Prefs::Flush());
    EXPECT_FALSE(store.Dirty());
    Prefs::Bind(nullptr);
    EXPECT_FALSE(Prefs::Has("DIAMOND"));
}
