// Stats by enhancement level: the single-precision factor of a rebuilt item, the tenth added by
// an enhancement in play, their difference across a reload, and saturation at the 32-bit range.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engine/core/engine.hpp"
#include "items/enhancement.hpp"
#include "items/equipment.hpp"
#include "items/item_texts.hpp"

namespace q::items {
namespace {

TEST(Enhancement, TemplateStatTimesOnePointOneToTheLevelInSinglePrecision) {
  struct Case {
    int stat, level, expected;
  } cases[] = {
      {15, 0, 15},
      {15, 2, 18},              // 15 × 1.21
      {10, 3, 13},              // 10 × 1.331
      {9, 1, 9},                // 9.9
      {25, 1, 27},              // 27.5
      {-5, 1, -5},              // -5.5 truncates toward zero
      {-15, 2, -18},            // -18.15
      {647, 5, 1042},           // in double precision this would be 1041
      {1774, 9, 4183},          // likewise 4182
      {20000000, 0, 20000000},  // level 0 keeps even values a float cannot hold
      {5, -1, 4},               // a negative level from a save file shrinks the stat
  };
  for (auto c : cases)
    EXPECT_EQ(StatAtEnhancement(c.stat, c.level), c.expected) << c.stat << " at " << c.level;
}

TEST(Enhancement, LevelsFromASaveFileSaturateInsteadOfOverflowing) {
  struct Case {
    int stat, level, expected;
  } cases[] = {
      {2000000000, 1, INT_MAX}, {-2000000000, 1, INT_MIN}, {5, 1000, INT_MAX},
      {-5, 1000, INT_MIN},      {5, INT_MAX, INT_MAX},     {0, 1000, 0},  // not inf × 0
      {INT_MAX, -1000, 0},      {5, INT_MIN, 0},
  };
  for (auto c : cases)
    EXPECT_EQ(StatAtEnhancement(c.stat, c.level), c.expected) << c.stat << " at " << c.level;
}

TEST(Enhancement, AStepInPlayAddsATenthAndSaturates) {
  struct Case {
    int stat, expected;
  } cases[] = {{9, 9},
               {10, 11},
               {15, 16},
               {16, 17},
               {25, 27},
               {-25, -27},
               {INT_MAX, INT_MAX},
               {2000000000, INT_MAX},
               {INT_MIN, INT_MIN}};
  for (auto c : cases) EXPECT_EQ(StatAfterEnhancementStep(c.stat), c.expected) << c.stat;
}

TEST(Enhancement, FifteenEnhancedTwiceReadsSeventeenInPlayAndEighteenAfterAReload) {
  Engine engine({.fixedStep = 1.0 / 60});
  auto tmpl = std::make_unique<GameObject>("青锋剑");
  Equipment& t = tmpl->AddComponent<Equipment>();
  t.agile = t.power = t.wise = t.damage = t.health = t.magic = t.armor = 15;
  t.evation = 0.5f;
  t.hitRate = 0.25f;
  t.critical = 0.125f;
  t.resisitance = 15;

  // In play: a new item keeps the template's values; each success adds a tenth.
  Equipment& live = *engine.Instantiate(*tmpl).GetComponent<Equipment>();
  engine.RunFrame();
  EXPECT_EQ(live.agile, 15);
  for (int i = 0; i < 2; ++i) {
    live.enhancement += 1;
    for (int* s : {&live.agile, &live.power, &live.wise, &live.damage, &live.health, &live.magic,
                   &live.armor})
      *s = StatAfterEnhancementStep(*s);
  }
  EXPECT_EQ(live.agile, 17);

  // The save keeps the level only; the loader sets it before the new copy starts.
  Equipment& reloaded = *engine.Instantiate(*tmpl).GetComponent<Equipment>();
  reloaded.enhancement = live.enhancement;
  engine.RunFrame();
  for (int s : {reloaded.agile, reloaded.power, reloaded.wise, reloaded.damage, reloaded.health,
                reloaded.magic, reloaded.armor})
    EXPECT_EQ(s, 18);
  EXPECT_EQ(reloaded.evation, 0.5f);
  EXPECT_EQ(reloaded.hitRate, 0.25f);
  EXPECT_EQ(reloaded.critical, 0.125f);
  EXPECT_EQ(reloaded.resisitance, 15);

  // Scaling happens once: later frames and a copy of the started item leave the values alone.
  Equipment& copy = *engine.Instantiate(reloaded.gameObject()).GetComponent<Equipment>();
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(reloaded.agile, 18);
  EXPECT_EQ(copy.agile, 18);
}

// The rate of one stone against the item's level, and the text of a total in per cent.
TEST(Enhancement, AStonesRateIsAThirdPerLevelBelowTheOneAboveTheItem) {
  struct Case {
    int itemLevel, stoneLevel;
    float rate;
    const char* text;
  } cases[] = {
      {0, 1, 1.0f, "成功率：100%"},          {1, 1, 1.0f / 3, "成功率：33.33334%"},
      {2, 1, 1.0f / 9, "成功率：11.11111%"}, {3, 1, 1.0f / 27, "成功率：3.703704%"},
      {0, 3, 9.0f, "成功率：900%"},  // not capped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(EnhanceSuccessRate(c.itemLevel, c.stoneLevel), c.rate);
    EXPECT_EQ(SuccessRateText(EnhanceSuccessRate(c.itemLevel, c.stoneLevel)), c.text);
  }
  EXPECT_EQ(SuccessRateText(0), "成功率：0%");
  // Levels at the ends of the range give 0 or an endless rate, never a fault.
  EXPECT_EQ(EnhanceSuccessRate(INT_MAX, INT_MIN), 0.0f);
  EXPECT_GT(EnhanceSuccessRate(INT_MIN, INT_MAX), 1e30f);
}

}  // namespace
}  // namespace q::items
