// Opening chests from the bag: one draw over the whole reward list per chest, the item into the
// bag or the stone slots, one chest off the stack, the notice and the feed line; without room
// the chest stays.
#include <gtest/gtest.h>

#include "engine/services/random.hpp"
#include "engine/ui/text_log.hpp"
#include "items/slot_model.hpp"
#include "support/bag_world.hpp"

namespace q::testing {
namespace {

struct ChestTest : BagWorldTest {
  TreasureChestReward* chests = nullptr;

  void Made() override {
    chests = world->chests;
    bag->OpenBag();
  }

  // A stack of `count` chests in the lowest empty bag slot.
  TreasureChest& ChestStack(int count) {
    const int slot = items::FirstEmptySlot(bag->slots);
    GameObject& obj = items::PlaceCopy(world->Template(kChest), bag->slots, slot, "江湖宝箱");
    auto& chest = *obj.GetComponent<TreasureChest>();
    chest.chestHeld = count;
    world->Frame();
    return chest;
  }
  // The player clicks the stack and presses the use button.
  void Open(TreasureChest& stack) {
    stack.ChestOnClicked();
    ASSERT_TRUE(bag->useBtn->activeSelf());
    ASSERT_EQ(bag->useBtnCase, 1);
    bag->UseBtnOnClicked();
    EXPECT_FALSE(bag->useBtn->activeSelf()) << "each opening follows a new click";
    EXPECT_FALSE(bag->describeGameObject->activeSelf());
  }
  int Swords() const {
    int n = 0;
    for (const auto& slot : bag->slots) n += items::ItemIn<Equipment>(slot.get()) ? 1 : 0;
    return n;
  }
};

TEST_F(ChestTest, AStackOfThreeOpensThreeTimesAndThenIsGone) {
  chests->reward = {&world->Template(kSword)};
  TreasureChest& stack = ChestStack(3);
  const int slot = stack.slotsID;
  for (int opened = 1; opened <= 3; ++opened) {
    SCOPED_TRACE(opened);
    TreasureChest* chest = items::ItemIn<TreasureChest>(bag->slots[slot].get());
    ASSERT_NE(chest, nullptr);
    Open(*chest);
    EXPECT_EQ(Swords(), opened);
    EXPECT_EQ(chests->gotRewardsText->text, "获得 铁剑");
    EXPECT_TRUE(chests->gotRewardsText->gameObject().activeInHierarchy());
    // The same line again is counted at its end.
    EXPECT_TRUE(world->Feed().ends_with("\n[系]获得 <color=#FFFFFF>铁剑</color>" +
                                        (opened > 1 ? TextLog::RepeatMark(opened) : "")))
        << world->Feed();
    world->Frame();
  }
  EXPECT_EQ(bag->ItemInSlot(slot), nullptr);
  bag->CloseBag();
  EXPECT_FALSE(chests->gotRewardsText->gameObject().activeSelf());
}

// Bag slots: the chest and a sword; stone slots: a level-1 stack and a level-2 stack.
TEST_F(ChestTest, WithoutRoomForTheDrawTheChestStays) {
  struct Case {
    const char* what;
    int reward;
    int stoneLevel;  // of the reward, when a stone
    bool opened;
  } cases[] = {
      {"equipment into a full bag", kSword, 0, false},
      {"a stone of a level held", kStone1, 1, true},
      {"a stone of a new level with the stone slots full", kStone2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make({.bagSlots = 2, .stoneSlots = 2});
    TreasureChest& stack = ChestStack(2);
    world->PutInBag(kSword);
    bag->AddXuanJing(world->Template(kStone1));
    bag->AddXuanJing(world->Template(kStone2));
    GameObject& reward = world->Template(c.reward);
    if (c.stoneLevel) reward.GetComponent<XuanJing>()->xuanJingLevel = c.stoneLevel;
    chests->reward = {&reward};
    Open(stack);
    EXPECT_EQ(stack.chestHeld, c.opened ? 1 : 2);
    EXPECT_EQ(Swords(), 1);
    EXPECT_EQ(world->Feed().ends_with("\n[系]背包已满。"), !c.opened);
    EXPECT_EQ(world->Logged("背包已满。"), !c.opened);
    EXPECT_EQ(chests->gotRewardsText->gameObject().activeSelf(), c.opened);
  }
}

// Every entry can come out of a chest, the last one included.
TEST_F(ChestTest, TheDrawCoversTheWholeList) {
  chests->reward = {&world->Template(kStone1), &world->Template(kStone2)};
  TreasureChest& stack = ChestStack(40);
  Random::Seed(7);
  for (int i = 0; i < 40; ++i) Open(stack);
  int held[2] = {};
  for (int i = 0; i < 2; ++i)
    if (const XuanJing* x = bag->XuanJingInSlot(i)) held[x->xuanJingLevel - 1] = x->xuanJingHeld;
  EXPECT_GT(held[0], 0);
  EXPECT_GT(held[1], 0);
  EXPECT_EQ(held[0] + held[1], 40);
}

TEST_F(ChestTest, AnEmptyRewardListIsAContentErrorAndOpensNothing) {
  chests->reward.clear();
  TreasureChest& stack = ChestStack(1);
  Open(stack);
  EXPECT_TRUE(world->Logged("the chests' reward list is empty"));
  EXPECT_EQ(stack.chestHeld, 1);
  EXPECT_EQ(bag->ItemInSlot(stack.slotsID), &stack.gameObject());
}

}  // namespace
}  // namespace q::testing
