/*
 * Checks the score record, the item counters and the run controller's methods built on them
 * against the settings store. Values are put in the store first, then read through a Score, an
 * Item or a loaded scene, changed, and compared in three places: the object, the store in memory
 * and the disk. The tests pin down which of these each call touches, since some writes wait for a
 * flush and some objects keep the value they read earlier. The probe's log shows which events were
 * raised, and in what order.
 */
#include <gtest/gtest.h>

#include <optional>

#include "game/core/Item.h"
#include "game/core/Score.h"
#include "game/support/LevelScene.h"

namespace Corvala::Skerrit {
namespace {

using App::HeadlessHost;
using namespace TestScene;

// One save: the best score stored before, the points reached, whether Save reports a new best, and
// the best stored afterwards, where nullopt means the key must still be missing.
struct SaveCase {
    const char* name;
    std::optional<int> storedBest;  // nullopt: never stored
    int points;
    bool newBest;
    std::optional<int> bestAfter;
};
// Failures and --gtest_list_tests show the case's name, not its bytes.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class ScoreSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ScoreSaveTest, WritesLastAlwaysAndBestOnlyWhenStrictlyBeaten) {
    const SaveCase& c = GetParam();
    HeadlessHost w;
    // The last score is stored before the Score is made; a value unlike any case's points shows
    // whether GetLast gives the old or the new one.
    w.store().WriteInt("SCORE", 4);
    if (c.storedBest) w.store().WriteInt("SCORE_BEST", *c.storedBest);

    Score score;
    EXPECT_EQ(score.GetLast(), 4);
    EXPECT_EQ(score.GetBest(), c.storedBest.value_or(0));
    score.SetPoint(c.points);
    EXPECT_EQ(score.Save(), c.newBest);
    EXPECT_EQ(score.GetLastIsBest(), c.newBest);

    // The default -1 tells a missing key from a stored 0, which matters for the fresh install that
    // ends with 0 points.
    EXPECT_EQ(w.store().ReadInt("SCORE", -1), c.points);
    if (c.bestAfter)
        EXPECT_EQ(w.store().ReadInt("SCORE_BEST", -1), *c.bestAfter);
    else
        EXPECT_FALSE(w.store().Has("SCORE_BEST"));
    // The record keeps what it read; the next scene load sees the new values.
    EXPECT_EQ(score.GetLast(), 4);
    EXPECT_EQ(score.GetBest(), c.storedBest.value_or(0));
}

// Ten points against a best of 10 are no new best, 12 are. With nothing stored the best counts as
// 0, so 0 points do not beat it and the key stays missing, while 5 points create it.
INSTANTIATE_TEST_SUITE_P(Cases, ScoreSaveTest,
                         ::testing::Values(SaveCase{"EqualToBest", 10, 10, false, 10},
                                           SaveCase{"AboveBest", 10, 12, true, 12},
                                           SaveCase{"BelowBest", 10, 3, false, 10},
                                           SaveCase{"FreshInstallZero", std::nullopt, 0, false, std::nullopt},
                                           SaveCase{"FreshInstallFirstPoints", std::nullopt, 5, true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScoreTest, PointsAddAndReset) {
    HeadlessHost w;
    Score score;
    EXPECT_EQ(score.GetPoint(), 0);
    EXPECT_EQ(score.AddPoint(2), 2);
    EXPECT_EQ(score.AddPoint(1), 3);
    EXPECT_EQ(score.SetPoint(0), 0);
    EXPECT_EQ(score.GetPoint(), 0);
}

TEST(ItemTest, NamesAreTheStoreKeys) {
    // These names match the LIFE and DIAMOND settings keys, so changing one would cut the counter
    // off from its saved value.
    EXPECT_STREQ(ItemTypeName(ItemType::LIFE), "LIFE");
    EXPECT_STREQ(ItemTypeName(ItemType::DIAMOND), "DIAMOND");
    EXPECT_EQ(static_cast<int>(ItemType::LIFE), 0);
    EXPECT_EQ(static_cast<int>(ItemType::DIAMOND), 1);
}

TEST(ItemTest, ReadsStoredOrDefaultAndWritesThroughUnflushed) {
    HeadlessHost w;
    Prefill(w, {{"DIAMOND", 9}});
    // The second argument counts only when nothing is stored: lives take the default 3, while the
    // diamonds read the prefilled 9 and not 0.
    Item lives(ItemType::LIFE, 3);
    Item diamonds(ItemType::DIAMOND, 0);
    EXPECT_EQ(lives.GetCount(), 3);
    EXPECT_EQ(diamonds.GetCount(), 9);
    EXPECT_EQ(lives.GetItemType(), ItemType::LIFE);

    EXPECT_EQ(lives.AddToCount(-1), 2);
    EXPECT_EQ(diamonds.SetCount(4), 4);
    EXPECT_EQ(w.store().ReadInt("LIFE"), 2);
    EXPECT_EQ(w.store().ReadInt("DIAMOND"), 4);
    // Both changes reached the store in memory, but the disk still has no LIFE entry and the old 9
    // diamonds.
    EXPECT_EQ(OnDisk(w, "LIFE"), std::nullopt);
    EXPECT_EQ(OnDisk(w, "DIAMOND"), 9);
}

// The counters as the run controller offers them.
class CountersTest : public ::testing::Test {
protected:
    void Load(Options o = {}) {
        w.Load([this, o](Engine::Scene& s) { Build(s, h, o); });
    }
    HeadlessHost w;
    Handles h;
};

TEST_F(CountersTest, BestScoreStaysAsReadUntilTheSceneLoadsAgain) {
    Prefill(w, {{"SCORE", 8}, {"SCORE_BEST", 10}});
    Load();
    h.gm->AddPoint(12);
    h.gm->GameOverEnd();
    EXPECT_EQ(w.store().ReadInt("SCORE"), 12);
    EXPECT_EQ(w.store().ReadInt("SCORE_BEST"), 12);
    EXPECT_EQ(h.gm->GestBestScore(), 10);
    EXPECT_EQ(h.gm->GestLastScore(), 8);

    // The reload is only requested here and takes place in the next step. The controller is then
    // searched for again, as the new scene has its own, which reads the saved 12 for both scores.
    w.runtime().RequestReload();
    w.Step();
    auto* reloaded = w.scene().FindFirst<GameManager>();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GestBestScore(), 12);
    EXPECT_EQ(reloaded->GestLastScore(), 12);
}

TEST_F(CountersTest, AddPointRaisesTheNewTotal) {
    Load();
    EXPECT_EQ(h.gm->AddPoint(1), 1);
    EXPECT_EQ(h.gm->AddPoint(2), 3);
    EXPECT_EQ(h.gm->GetPoint(), 3);
    // The event carries the new total, 1 and then 3, not the points just added.
    EXPECT_EQ(h.probe->log, (std::vector<std::string>{"point 1", "point 3"}));
}

TEST_F(CountersTest, AddPointWithoutListenersStillCounts) {
    Load({.withProbe = false});
    // Unlike the end of a run, which saves nothing without a listener, counting does not depend on
    // anyone listening.
    ASSERT_FALSE(GameManager::OnSetPoint.HasSubscribers());
    EXPECT_EQ(h.gm->AddPoint(2), 2);
    EXPECT_EQ(h.gm->GetPoint(), 2);
}

TEST_F(CountersTest, AddLifeWritesThroughUnflushedAndRaisesOnce) {
    Prefill(w, {{"LIFE", 2}});
    Load();
    EXPECT_TRUE(h.gm->HaveLife());
    EXPECT_EQ(h.gm->AddLife(3), 5);
    EXPECT_EQ(h.gm->GetLife(), 5);
    EXPECT_EQ(w.store().ReadInt("LIFE"), 5);
    EXPECT_EQ(OnDisk(w, "LIFE"), 2);
    EXPECT_EQ(h.probe->log, (std::vector<std::string>{"life 5"}));

    // 5 - 5 = 0, and HaveLife is false at zero.
    h.gm->AddLife(-5);
    EXPECT_FALSE(h.gm->HaveLife());
}

TEST_F(CountersTest, FreshInstallHasThreeLivesAndNoDiamonds) {
    Load();
    EXPECT_EQ(h.gm->GetLife(), 3);
    EXPECT_EQ(h.gm->diamond(), 0);
    EXPECT_EQ(h.gm->GetDiamond(), 0);
    // Reading a default does not write it, so the key stays missing and no event is raised.
    EXPECT_FALSE(w.store().Has("DIAMOND"));
    EXPECT_TRUE(h.probe->log.empty());
}

TEST_F(CountersTest, NegativeStoredDiamondsAreRepairedOnce) {
    Prefill(w, {{"DIAMOND", -20}});
    Load();
    // This read has side effects: it finds -20, stores 0, flushes it and raises the event. The
    // second read finds 0 and changes nothing, hence the single log entry.
    EXPECT_EQ(h.gm->diamond(), 0);
    EXPECT_EQ(OnDisk(w, "DIAMOND"), 0);
    EXPECT_FALSE(w.store().Dirty());
    EXPECT_EQ(h.gm->diamond(), 0);
    EXPECT_EQ(h.probe->log, (std::vector<std::string>{"diamond 0"}));
}

TEST_F(CountersTest, DiamondWriteIsFlushedUnclampedAndLeavesTheItemAlone) {
    Prefill(w, {{"DIAMOND", 7}});
    Load();
    h.gm->SetDiamond(h.gm->diamond() + 1);
    EXPECT_EQ(OnDisk(w, "DIAMOND"), 8);
    // SetDiamond writes to the store and flushes, but the item behind GetDiamond keeps the 7 it
    // read at load, so the two can differ within one scene.
    EXPECT_EQ(h.gm->GetDiamond(), 7);

    h.gm->SetDiamond(-92);  // no clamping on write; the next read repairs it
    EXPECT_EQ(OnDisk(w, "DIAMOND"), -92);
    EXPECT_EQ(h.gm->diamond(), 0);
    EXPECT_EQ(h.probe->log, (std::vector<std::string>{"diamond 8", "diamond -92", "diamond 0"}));
}

TEST_F(CountersTest, AddDiamondChangesTheItemOnly) {
    Prefill(w, {{"DIAMOND", 7}});
    Load();
    // The other way round from SetDiamond: the item goes from 7 to 10 and passes that to the
    // store.
    EXPECT_EQ(h.gm->AddDiamond(3), 10);
    EXPECT_EQ(h.gm->GetDiamond(), 10);
    EXPECT_EQ(w.store().ReadInt("DIAMOND"), 10);
    EXPECT_EQ(OnDisk(w, "DIAMOND"), 7);  // unflushed, unlike the property
    EXPECT_EQ(h.probe->log, (std::vector<std::string>{"diamond 10"}));
}

}  // namespace
}  // namespace Corvala::Skerrit
