// The character sheet: the level rule at its ends, the two title tables at their borders, the
// base stats derived from the equipment totals, and the start in town after a save made in
// the dungeon.
#include <gtest/gtest.h>

#include <vector>

#include "character/role_titles.hpp"
#include "support/bag_world.hpp"

namespace q::testing {
namespace {

// Each test gets a started world of its own. `stats` is a raw pointer into that world, so it
// dangles once `world` is reset; a test that rebuilds the world has to go through `world`
// afterwards.
struct StatsTest : ::testing::Test {
  // Declared before `world`, so the directory exists before the world opens it and outlives it. A
  // second world built on the same path finds what the first one saved.
  TempDir dir;
  std::unique_ptr<BagWorld> world = std::make_unique<BagWorld>(dir.path);
  PlayerStats* stats = nullptr;

  StatsTest() {
    world->Start();
    stats = &world->Stats();
  }
  Text& Title() const { return *stats->roleTitle->GetComponent<Text>(); }
};

TEST_F(StatsTest, OneLevelAFrameAtMostAndNeverPastSeventy) {
  std::vector<int> told;
  stats->levelledUp = [&told](int level) { told.push_back(level); };
  stats->playerLevel = 1;
  // Level 1 needs 1 * 1 * 10 = 10, which leaves 15 of the 25. Level 2 needs 2 * 2 * 10 = 40, so
  // the second frame raises nothing.
  stats->currentExp = 25;
  world->Frame();
  EXPECT_EQ(stats->playerLevel, 2);
  EXPECT_EQ(stats->currentExp, 15);
  EXPECT_EQ(stats->levelUpExp, 10) << "the old level's need until the next frame";
  world->Frame();
  EXPECT_EQ(stats->levelUpExp, 40);
  EXPECT_EQ(stats->playerLevel, 2);

  constexpr int kTop = 70 * 70 * 10;
  stats->playerLevel = 70;
  stats->currentExp = 2 * kTop + 5;
  // At the top level the need, 49000, is still taken once a frame while it can be paid: 98005
  // becomes 49005, then 5, and the third frame leaves 5 alone.
  for (int left : {kTop + 5, 5, 5}) {
    world->Frame();
    EXPECT_EQ(stats->playerLevel, 70);
    EXPECT_EQ(stats->currentExp, left);
  }
  // Told of the one level reached; the experience spent at the top raises none.
  EXPECT_EQ(told, std::vector<int>{2});
}

// Neighbouring cases sit on either side of a border. Silver and copper never round up to a gold
// piece: 9 gold, 99 silver and 99 copper still rank as 9. The level 70 in that row shows that the
// money title ignores the level.
TEST_F(StatsTest, TitlesByLevelAndByWholeGoldAtTheBordersOfTheirBands) {
  struct Case {
    const char* kind;
    int level;
    int gold, silver, copper;
    const char* title;
  } cases[] = {
      {"level", 4, 0, 0, 0, "不堪一击"},        {"level", 5, 0, 0, 0, "初学乍练"},
      {"level", 24, 0, 0, 0, "初露锋芒"},       {"level", 25, 0, 0, 0, "出人头地"},
      {"level", 39, 0, 0, 0, "名震江湖"},       {"level", 40, 0, 0, 0, "江湖枭雄"},
      {"level", 69, 0, 0, 0, "超越极限"},       {"level", 70, 0, 0, 0, "开山鼻祖"},
      {"money", 70, 9, 99, 99, "一贫如洗"},     {"money", 1, 10, 0, 0, "衣食无忧"},
      {"money", 1, 149999, 0, 0, "富商巨贾"},   {"money", 1, 150000, 0, 0, "富甲一方"},
      {"money", 1, 199999, 99, 99, "富甲一方"}, {"money", 1, 200000, 0, 0, "富可敌国"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.title);
    world->ui->titleStats = c.kind;
    stats->playerLevel = c.level;
    // Without experience the frame cannot raise the level under test.
    stats->currentExp = 0;
    world->bag->gold = c.gold;
    world->bag->silver = c.silver;
    world->bag->copper = c.copper;
    world->Frame();
    EXPECT_EQ(Title().text, c.title);
    EXPECT_EQ(Title().color, std::string(c.kind) == "level" ? character::kLevelTitleColor
                                                            : character::kMoneyTitleColor);
  }
  // Any other kind leaves the title as it was.
  world->ui->titleStats = "fame";
  // A level whose own title differs from the one showing, so falling back to the level table would
  // be noticed.
  stats->playerLevel = 5;
  world->Frame();
  EXPECT_EQ(Title().text, "富可敌国");
  EXPECT_EQ(Title().color, character::kMoneyTitleColor);
}

TEST_F(StatsTest, BaseStatsAreTheEquipmentTotalsOnTheFixedBase) {
  world->Frame();
  EXPECT_EQ(
      (std::vector<int>{stats->baseAgile, stats->basePower, stats->baseWise, stats->baseDamage,
                        stats->baseHP, stats->baseSP, stats->baseArmor, stats->baseResisitance}),
      (std::vector<int>{1, 1, 1, 4, 10, 5, 0, 0}));
  EXPECT_EQ(stats->baseEvation, 0);

  EquipmentManager& e = *world->equipment;
  // The totals all differ, so two swapped stats would show. The fractions are exact in binary,
  // which allows comparing them with EXPECT_EQ.
  e.sumAgile = 2, e.sumPower = 3, e.sumWise = 4, e.sumDamage = 5, e.sumHP = 6, e.sumSP = 7;
  e.sumArmor = 8, e.sumEvation = 0.5f, e.sumHitRate = 0.25f, e.sumCritical = 0.125f;
  e.sumResistance = 9;
  // Far above the new maximum of 10 + 6 = 16, so clamping would show as well as a refill.
  stats->currentHP = 99;
  world->Frame();
  EXPECT_EQ(
      (std::vector<int>{stats->baseAgile, stats->basePower, stats->baseWise, stats->baseDamage,
                        stats->baseHP, stats->baseSP, stats->baseArmor, stats->baseResisitance}),
      (std::vector<int>{3, 4, 5, 9, 16, 12, 8, 9}));
  EXPECT_EQ(stats->baseEvation, 0.5f);
  EXPECT_EQ(stats->baseHitRate, 0.25f);
  EXPECT_EQ(stats->baseCritical, 0.125f);
  EXPECT_EQ(stats->currentHP, 99) << "current health is left to battle";
}

// Saved on the dungeon's upper corner (its border counts as inside), then loaded.
TEST_F(StatsTest, AGameSavedOnTheBorderOfTheDungeonResumesInTown) {
  EXPECT_EQ(world->Player().name, "小明");
  EXPECT_EQ(stats->roleName->GetComponent<Text>()->text, "小明");
  world->Player().transform().SetPosition(world->dungeonMax->transform().position());
  ASSERT_TRUE(world->save->SaveGame());
  // The old world must be gone before the next is built; assigning directly would construct the
  // new one while the old still lives.
  world.reset();
  world = std::make_unique<BagWorld>(dir.path);
  world->Start();
  EXPECT_EQ(world->Player().transform().position(), world->townPosition->transform().position());
  EXPECT_EQ(world->camera->maxPositon.get(), world->townMax);
  EXPECT_EQ(world->camera->minPositon.get(), world->townMin);
}

}  // namespace
}  // namespace q::testing
