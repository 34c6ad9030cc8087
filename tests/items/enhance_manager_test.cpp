// Enhancement: stones put in from the stone slots with their rates, the total, the roll, what
// success does to the item, the stones used up either way, and taking them back. The roll is
// the test's: the attempt reads it from `roll`.
#include <gtest/gtest.h>

#include "items/slot_model.hpp"
#include "support/bag_world.hpp"

namespace q::testing {
namespace {

struct EnhanceTest : BagWorldTest {
  EnhanceManager* enhance = nullptr;
  int rolls = 0;
  double nextRoll = 0.5;

  void Made() override {
    enhance = world->enhance;
    enhance->roll = [this] {
      ++rolls;
      return nextRoll;
    };
    bag->OpenBag();
  }

  // An item of `id` in the bag at enhancement `level`, clicked: selected for enhancing.
  Equipment& Clicked(int id, int level = 0) {
    Equipment& item = world->PutInBag(id);
    item.enhancement = level;
    world->Frame();
    item.EquipmentOnClicked();
    return item;
  }
  // A stack of `count` stones of `id` in the stone slots.
  void Stones(int id, int count) {
    for (int i = 0; i < count; ++i) bag->AddXuanJing(world->Template(id));
    bag->ShowXuanJingInBag();
  }
  int StonesIn() const {
    int n = 0;
    for (const auto& slot : enhance->enhanceSlots) n += items::ItemIn<XuanJing>(slot.get()) ? 1 : 0;
    return n;
  }
};

TEST_F(EnhanceTest, ThreeOneThirdStonesMakeACertainSuccessThatAddsATenthToEachStat) {
  Equipment& sword = Clicked(kSword, 1);  // power 3, damage 15 at level 0
  sword.power = 3;
  sword.damage = 25;
  Stones(kStone1, 3);
  bag->OpenBag();
  enhance->OpenEnhanceWindow();
  world->Frame();
  EXPECT_EQ(enhance->successInfo->text, "成功率：0%");

  for (int i = 0; i < 3; ++i) {
    items::ItemIn<XuanJing>(bag->xuanJingSlots[0].get())->XuanJingOnClicked();
    EXPECT_EQ(StonesIn(), i + 1);
    if (i == 0) {
      EXPECT_EQ(enhance->successInfo->text, "成功率：33.33334%");
    }
  }
  EXPECT_EQ(enhance->allSuccessRate, 1.0f) << "three thirds in single precision";
  EXPECT_EQ(enhance->successInfo->text, "成功率：100%");
  EXPECT_EQ(bag->XuanJingInSlot(0), nullptr) << "the stack of three is used up";
  EXPECT_EQ(items::ItemIn<XuanJing>(bag->slots[1].get()), nullptr) << "and its copy in the bag";

  nextRoll = 0.9999999;
  enhance->ConfirmEnhance();
  EXPECT_EQ(rolls, 1);
  EXPECT_TRUE(world->Logged("judge:0.9999999"));
  EXPECT_EQ(sword.enhancement, 2);
  EXPECT_EQ(sword.power, 3) << "below 10 nothing grows";
  EXPECT_EQ(sword.damage, 27);
  EXPECT_EQ(StonesIn(), 0);
  EXPECT_EQ(enhance->allSuccessRate, 0.0f);
  EXPECT_EQ(enhance->successInfo->text, "成功率：0%");
  EXPECT_FALSE(enhance->enhanceWindow->activeSelf());
  EXPECT_FALSE(bag->describeGameObject->activeSelf());
  EXPECT_FALSE(bag->useBtn->activeSelf());
  EXPECT_FALSE(bag->enhanceBtn->activeSelf());
  EXPECT_TRUE(enhance->successWindow->activeSelf());
  world->RunFor(1.9);
  EXPECT_TRUE(enhance->successWindow->activeSelf());
  world->RunFor(0.2);
  EXPECT_FALSE(enhance->successWindow->activeSelf());
}

TEST_F(EnhanceTest, AFailedRollUsesUpTheStonesAndLeavesTheItem) {
  Equipment& sword = Clicked(kSword, 1);
  const int damage = sword.damage;
  Stones(kStone1, 1);
  enhance->PutXuanJingIn(0);
  nextRoll = 0.34;  // above a third
  enhance->ConfirmEnhance();
  EXPECT_EQ(rolls, 1);
  EXPECT_EQ(sword.enhancement, 1);
  EXPECT_EQ(sword.damage, damage);
  EXPECT_EQ(StonesIn(), 0);
  EXPECT_TRUE(enhance->failureWindow->activeSelf());
  EXPECT_FALSE(enhance->successWindow->activeSelf());
  EXPECT_EQ(enhance->successInfo->text, "成功率：0%");
}

// A roll of exactly 0 is not below an empty total: without a stone there is no attempt at all.
TEST_F(EnhanceTest, ConfirmingWithNothingPutInFailsWithoutARollAndUsesNothingUp) {
  Equipment& sword = Clicked(kSword);
  Stones(kStone1, 2);
  nextRoll = 0;
  enhance->OpenEnhanceWindow();
  enhance->ConfirmEnhance();
  EXPECT_EQ(rolls, 0);
  EXPECT_EQ(sword.enhancement, 0);
  EXPECT_EQ(Held(0), 2);
  EXPECT_TRUE(enhance->failureWindow->activeSelf());
  EXPECT_EQ(enhance->successInfo->text, "成功率：0%");
  EXPECT_FALSE(enhance->enhanceWindow->activeSelf());
}

// The item clicked has left its slot since; the slot may be empty or hold something else.
TEST_F(EnhanceTest, AnItemNoLongerInItsSlotIsNotEnhancedAndTheStonesStay) {
  struct Case {
    const char* what;
    void (*after)(EnhanceTest&);
  } cases[] = {
      {"equipped, the weapon worn before in its slot",
       [](EnhanceTest& t) {
         t.world->equipment->Equip();
         ASSERT_NE(t.world->InBag(0), nullptr);
       }},
      {"sold, the slot empty",
       [](EnhanceTest& t) {
         t.bag->btnCase = 1;
         t.bag->ConfirmSellBtnClicked();
         ASSERT_EQ(t.bag->ItemInSlot(0), nullptr);
       }},
      {"sold, a stone copy in the slot",
       [](EnhanceTest& t) {
         t.bag->ConfirmSellBtnClicked();
         t.bag->ShowXuanJingInBag();
         ASSERT_NE(items::ItemIn<XuanJing>(t.bag->slots[0].get()), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make();
    // A sabre worn, so that equipping the sword brings it into the sword's slot.
    world->PutInBag(kSabre);
    world->Frame();
    world->InBag(0)->EquipmentOnClicked();
    world->equipment->Equip();
    Equipment& sword = Clicked(kSword);
    ASSERT_EQ(sword.slotsID, 0);
    Stones(kStone1, 2);
    enhance->PutXuanJingIn(0);
    c.after(*this);

    nextRoll = 0;
    enhance->ConfirmEnhance();
    EXPECT_EQ(rolls, 0);
    EXPECT_EQ(StonesIn(), 1);
    EXPECT_EQ(enhance->successInfo->text, "成功率：100%");
    EXPECT_TRUE(enhance->promptText->gameObject().activeSelf());
    EXPECT_FALSE(enhance->successWindow->activeSelf());
    EXPECT_FALSE(enhance->failureWindow->activeSelf());
    for (Equipment* item : {world->InBag(0), world->Equipped(7)})
      if (item) {
        EXPECT_EQ(item->enhancement, 0) << item->equipmentName;
      }
  }
}

// Each stone keeps the rate it had against the item clicked when it went in.
TEST_F(EnhanceTest, StonesKeepTheRateOfTheItemClickedWhenTheyWentIn) {
  Clicked(kSword, 0);
  Stones(kStone1, 2);
  enhance->PutXuanJingIn(0);
  Clicked(kSabre, 2);
  enhance->PutXuanJingIn(0);
  EXPECT_FLOAT_EQ(enhance->allSuccessRate, 1.0f + 1.0f / 9);
  EXPECT_EQ(enhance->successInfo->text, "成功率：111.1111%");
}

TEST_F(EnhanceTest, ARateTableShorterThanTheSlotsIsAContentErrorAndItsSlotsTakeNoStone) {
  Make({.enhanceSlots = 4, .successRateEntries = 2});
  EXPECT_TRUE(world->Logged("the enhancement rate table has 2 entries for 4 enhancement slots"));
  Clicked(kSword);
  Stones(kStone1, 3);
  for (int i = 0; i < 3; ++i) enhance->PutXuanJingIn(0);
  EXPECT_EQ(StonesIn(), 2);
  EXPECT_EQ(Held(0), 1);
  EXPECT_EQ(enhance->allSuccessRate, 2.0f);
}

struct SmallEnhanceTest : EnhanceTest {
  void SetUp() override { Make({.stoneSlots = 2}); }
};

// A stone goes back onto a stack of its level or into a free stone slot; one that finds
// neither stays in its enhancement slot with its rate, so nothing is lost.
TEST_F(SmallEnhanceTest, TakingBackReturnsTheStonesAndKeepsThoseWithoutRoom) {
  Clicked(kSword);
  Stones(kStone1, 2);
  Stones(kStone2, 1);
  enhance->PutXuanJingIn(0);
  enhance->PutXuanJingIn(1);  // the level-2 stack is used up, its slot free
  EXPECT_EQ(bag->XuanJingInSlot(1), nullptr);
  enhance->RemoveAll();
  EXPECT_EQ(StonesIn(), 0);
  EXPECT_EQ(Held(0), 2);
  EXPECT_EQ(Held(1), 1);
  EXPECT_EQ(enhance->successInfo->text, "成功率：0%");

  enhance->PutXuanJingIn(1);
  // A third level takes the free stone slot meanwhile.
  GameObject& stone3 = world->Template(kStone2);
  stone3.GetComponent<XuanJing>()->xuanJingLevel = 3;
  bag->AddXuanJing(stone3);
  stone3.GetComponent<XuanJing>()->xuanJingLevel = 2;
  enhance->PutXuanJingIn(0);
  world->log.clear();
  enhance->RemoveAll();
  EXPECT_TRUE(world->Logged("背包已满"));
  EXPECT_EQ(Held(0), 2) << "the level-1 stone went back";
  EXPECT_EQ(StonesIn(), 1) << "the level-2 stone has no place to go";
  EXPECT_EQ(enhance->allSuccessRate, 3.0f);
  EXPECT_TRUE(enhance->promptText->gameObject().activeSelf());
}

}  // namespace
}  // namespace q::testing
