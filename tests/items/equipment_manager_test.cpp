// Equipping: the exchange with what the slot held, the feed line, and the totals that follow
// every half second whether the window is open or not.
#include <gtest/gtest.h>

#include "items/slot_model.hpp"
#include "support/bag_world.hpp"

namespace q::testing {
namespace {

struct EquipTest : ::testing::Test {
  // Declared before the world, which is built on its path and so is destroyed first.
  TempDir dir;
  BagWorld world{dir.path};
  // Bound before Start runs, so the managers must exist once BagWorld is constructed and stay the
  // same objects.
  EquipmentManager& equipment = *world.equipment;
  InventoryManager& bag = *world.bag;

  EquipTest() { world.Start(); }

  // A click on the item in the bag, then the use button.
  void Equip(Equipment& item) {
    item.EquipmentOnClicked();
    bag.UseBtnOnClicked();
  }
  void Wait(double seconds) { world.RunFor(seconds); }
};

TEST_F(EquipTest, EquippingIntoAnEmptySlotEmptiesTheBagSlotAndTheTotalsFollowWithinHalfASecond) {
  Equipment& robe = world.PutInBag(kRobe);
  bag.OpenBag();
  world.Frame();
  Equip(robe);
  EXPECT_EQ(bag.ItemInSlot(0), nullptr);
  ASSERT_EQ(world.Equipped(2), &robe);
  // An item is shrunk to 0.6 in an equipment slot and goes back to full size in the bag.
  EXPECT_FLOAT_EQ(robe.transform().localScale().x, 0.6f);
  EXPECT_FALSE(bag.useBtn->activeSelf());
  EXPECT_FALSE(bag.describeGameObject->activeSelf());
  EXPECT_TRUE(world.Feed().ends_with("\n[系]装备了<color=#32CD32>犀皮软甲</color>"));

  EXPECT_EQ(equipment.sumHP, 0) << "not before the next recomputation";
  Wait(EquipmentManager::kSumInterval);
  EXPECT_EQ(equipment.sumHP, 30);
  EXPECT_FLOAT_EQ(equipment.sumCritical, 0.1f);
  // One more frame passes the new totals on to the player's stats. Of the 40 health, 30 come from
  // the robe.
  world.Frame();
  EXPECT_EQ(world.Stats().baseHP, 40);
  EXPECT_EQ(world.Stats().baseAgile, 1);
}

TEST_F(EquipTest, AWeaponTakesTheOldOnesPlaceAndTheOldOneTheBagSlotOfTheNew) {
  Equipment& sword = world.PutInBag(kSword);
  world.PutInBag(kHelmet);
  Equipment& sabre = world.PutInBag(kSabre);
  bag.OpenBag();
  world.Frame();
  Equip(sword);
  // The sword left bag slot 0 and the helmet lies in 1. The sabre comes from 2, so the sword goes
  // to 2, although 0 is free and comes first.
  Equip(sabre);
  EXPECT_EQ(world.Equipped(7), &sabre);
  ASSERT_EQ(world.InBag(2), &sword);
  EXPECT_EQ(sword.slotsID, 2);
  EXPECT_FLOAT_EQ(sword.transform().localScale().x, 1.0f);
  // A single child shows that the sabre has left the slot and does not lie under the sword.
  EXPECT_EQ(bag.slots[2]->children().size(), 1u);
  EXPECT_EQ(bag.ItemInSlot(0), nullptr) << "the sword's first bag slot stays free";
  EXPECT_TRUE(world.Feed().ends_with("\n[系]装备了<color=#1E90FF>青锋剑</color>"));
}

// The equipment window was never opened: the totals run on the manager's own object.
TEST_F(EquipTest, TotalsAreSumsInSlotOrderAndKeepRunningWithTheWindowClosed) {
  ASSERT_FALSE(equipment.equipmentUI->activeSelf());
  for (int id : {kSword, kHelmet, kRobe}) {
    Equipment& item = world.PutInBag(id);
    // No click here: the selection is made by hand, with the bag slot given to both managers and
    // the item's part naming the equipment slot.
    bag.equipmentID = item.slotsID;
    equipment.SelectForEquipping(item.slotsID, static_cast<int>(item.equipmentPart));
    equipment.Equip();
  }
  Wait(EquipmentManager::kSumInterval);
  EXPECT_EQ(equipment.sumPower, 3);
  EXPECT_EQ(equipment.sumDamage, 15);
  EXPECT_EQ(equipment.sumHP, 40);
  EXPECT_EQ(equipment.sumArmor, -5) << "negative stats lower the totals";
  // Both fractions are exact in binary, so the sum can be compared without a tolerance.
  EXPECT_EQ(equipment.sumEvation, 0.25f + 0.125f);
  EXPECT_EQ(equipment.sumHitRate, 0.5f);

  equipment.OpenEquipmentWindow();
  EXPECT_TRUE(equipment.describeGameObject->activeSelf());
  EXPECT_NE(equipment.equipmentInfo->text.find("铁剑"), std::string::npos)
      << "opening shows the last equipped item in slot order (the weapon)";
  equipment.CloseEquipmentWindow();
  // The item is taken out of its slot without a call to the manager, so the total drops only
  // because it is summed anew from the slots.
  items::RemoveItem(*equipment.equipmentSlots[7]);
  Wait(EquipmentManager::kSumInterval);
  EXPECT_EQ(equipment.sumDamage, 0);
  world.Frame();
  // The 4 left is not from equipment, whose damage total is 0. The armour stays negative in the
  // stats as well.
  EXPECT_EQ(world.Stats().baseDamage, 4);
  EXPECT_EQ(world.Stats().baseArmor, -5);
}

}  // namespace
}  // namespace q::testing
