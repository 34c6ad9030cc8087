// The daily chest: one a calendar day, saved at once; the second press of the day; a full bag
// that keeps the day's reward, while a stack of the drawn kind still grows; a clock set back.
#include <gtest/gtest.h>

#include "items/slot_model.hpp"
#include "npc/dialog_prefab_info.hpp"
#include "npc_services_world.hpp"
#include "save/save_dates.hpp"

namespace q::testing {
namespace {

constexpr std::string_view kGot = "获得 <color=#FFD700>江湖宝箱</color>";

struct DailyRewardPress : NpcServicesTest {
  // The activity keeper's button, then the daily-reward button, and the wait for its text.
  void Press() {
    Talk(kActivity);
    dialog->activityBtn->onClick.Invoke();
    ASSERT_TRUE(Shown(dialog->dailyRewardsBtn));
    dialog->dailyRewardsBtn->onClick.Invoke();
    world->RunFor(kTextSpeed);
  }
  TreasureChest* ChestIn(int slot) const {
    return items::ItemIn<TreasureChest>(world->bag->slots[static_cast<std::size_t>(slot)].get());
  }
  std::string ChestText() const { return world->ui->gotChestText->text; }
  void FillBag() const {
    while (items::FirstEmptySlot(world->bag->slots) >= 0) world->PutInBag(kSword);
  }
};

TEST_F(DailyRewardPress, OneChestADayAndTheSecondPressSaysItWasTaken) {
  Press();
  ASSERT_NE(ChestIn(0), nullptr);
  EXPECT_EQ(ChestIn(0)->gameObject().name, "江湖宝箱");
  EXPECT_EQ(ChestIn(0)->chestHeld, 1);
  EXPECT_EQ(ChestIn(0)->slotsID, 0);
  EXPECT_EQ(ChestText(), kGot);
  EXPECT_TRUE(world->ui->gotChestText->gameObject().parent()->activeSelf())
      << "the chest panel shows what was handed out";
  EXPECT_EQ(Label(), "这个<color=#FFD700>江湖宝箱</color>拿好了，明天也要记得来领取哦。");
  EXPECT_FALSE(Shown(dialog->dailyRewardsBtn));
  EXPECT_TRUE(world->Feed().ends_with("\n[系]获得 <color=#FFD700>江湖宝箱</color>"));
  EXPECT_EQ(world->save->gotChestTime, (DateTime{2026, 3, 14}));
  EXPECT_EQ(OnDisk().gotChestTime, save::DateText(DateTime{2026, 3, 14})) << "saved at once";

  const std::string feed = world->Feed();
  Press();
  EXPECT_EQ(ChestText(), "今日已领取。");
  EXPECT_EQ(Label(), "你今天已经领取过了，明天再来吧。");
  EXPECT_FALSE(Shown(dialog->dailyRewardsBtn));
  EXPECT_EQ(ChestIn(0)->chestHeld, 1);
  EXPECT_EQ(ChestIn(1), nullptr);
  EXPECT_EQ(world->Feed(), feed);

  // Past midnight in the same run: the stack of its kind grows.
  SetFixedNow(DateTime{2026, 3, 15, 0, 0, 1});
  Press();
  EXPECT_EQ(ChestIn(0)->chestHeld, 2);
  EXPECT_EQ(ChestIn(1), nullptr);
  EXPECT_EQ(world->save->gotChestTime, (DateTime{2026, 3, 15}));
}

TEST_F(DailyRewardPress, AFullBagKeepsTheDaysRewardButAStackOfItsKindStillGrows) {
  FillBag();
  Press();
  EXPECT_EQ(ChestText(), "背包已满。");
  EXPECT_TRUE(world->Feed().ends_with("\n[系]背包已满。"));
  EXPECT_EQ(world->save->gotChestTime, DateTime{}) << "the day is not used up";
  EXPECT_TRUE(Shown(dialog->dailyRewardsBtn)) << "the player may try again";

  world->bag->RemoveItem(5);
  Press();
  ASSERT_NE(ChestIn(5), nullptr);
  EXPECT_EQ(ChestText(), kGot);

  SetToday(2026, 3, 16);
  Press();
  EXPECT_EQ(ChestIn(5)->chestHeld, 2) << "no slot is free, but the stack takes it";
  EXPECT_EQ(world->save->gotChestTime, (DateTime{2026, 3, 16}));
}

TEST_F(DailyRewardPress, ARewardDateAheadOfTheClockBlocksUntilThatDayHasPassed) {
  world->save->gotChestTime = DateTime{2026, 3, 20};
  for (int day : {14, 20}) {
    SetToday(2026, 3, day);
    Press();
    EXPECT_EQ(ChestText(), "今日已领取。") << "on the " << day << "th";
    EXPECT_EQ(ChestIn(0), nullptr);
  }
  SetToday(2026, 3, 21);
  Press();
  EXPECT_EQ(ChestText(), kGot);
}

}  // namespace
}  // namespace q::testing
