// What a read record may bring into the game: bad entries are dropped one by one, the rest loads.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "save/record_check.hpp"
#include "save/save_dates.hpp"

namespace q::save {
namespace {

using K = ItemKind;

// The top of the money range: a record holding this much must load unchanged, as correction
// applies only to money below zero.
constexpr std::int32_t kMaxMoney = std::numeric_limits<std::int32_t>::max();

// Ids 0 and 3 are equipment, 1 and 4 stones, 2 a chest, 5 something else.
const SaveLayout kLayout{
    {K::Equipment, K::Stone, K::Chest, K::Equipment, K::Stone, K::Other}, 24, 8, 8};

// A record that must load without a warning, with entries placed on the edges of kLayout: bag
// slots 0 and 23 of 24, stone slots 0 and 7 of 8, stacks of 1 and 99, enhancement up to 100. Entry
// i of the three lists in a group describes one item, so tests that add an entry must add to all
// three.
GameData Good() {
  GameData r;
  r.playerLevel = 9;
  r.slotsSaveID = {0, 3};
  r.slotsID = {0, 23};
  r.slotsEnhanceLevel = {0, 5};
  r.xuanJingSlotsSaveID = {1, 4};
  r.xuanJingSlotsID = {0, 7};
  r.xuanJingHeld = {1, 99};
  r.equipmentSlotsSaveID = {3, 0};
  r.equipmentSlotsID = {7, 0};
  r.equipmentEnhanceLevel = {2, 100};
  return r;
}

TEST(SaveCheck, GoodRecordLoadsWhole) {
  const CheckedRecord c = CheckRecord(Good(), kLayout);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(c.warnings.empty()) << c.warnings.front();
  // Each triple reads id, slot, level: {3, 23, 5} is item 3 in slot 23 at enhancement 5.
  EXPECT_EQ(c.bag, (std::vector<SavedEquipment>{{0, 0, 0}, {3, 23, 5}}));
  EXPECT_EQ(c.stones, (std::vector<SavedStoneStack>{{1, 0, 1}, {4, 7, 99}}));
  // An equipped weapon comes back in equipment slot 7.
  EXPECT_EQ(c.equipment, (std::vector<SavedEquipment>{{3, 7, 2}, {0, 0, 100}}));
  EXPECT_EQ(c.playerLevel, 9);
}

// Each bad entry goes between the two good ones, so a check that stopped at the first fault would
// lose the item in slot 23, and one that let a later entry take an occupied slot would lose the
// item in slot 0.
TEST(SaveCheck, BadEntryInTheMiddleIsDroppedAndTheRestLoads) {
  struct Case {
    const char* what;
    // For a chest, level is the number of chests in the stack, which is why id 2 with level 0 is
    // refused while equipment at level 0 is fine.
    int id, slot, level;
  };
  for (const Case& c :
       {Case{"id below the catalogue", -1, 5, 0}, Case{"id past the catalogue", 6, 5, 0},
        Case{"a stone", 1, 5, 0}, Case{"neither equipment nor a chest", 5, 5, 0},
        Case{"a stack of no chests", 2, 5, 0}, Case{"a chest in a taken slot", 2, 0, 4},
        Case{"slot below 0", 0, -1, 0}, Case{"slot past the bag", 0, 24, 0},
        Case{"slot taken", 3, 0, 0}, Case{"negative enhancement", 0, 5, -1},
        Case{"enhancement out of sense", 0, 5, 101}}) {
    GameData r = Good();
    r.slotsSaveID.insert(r.slotsSaveID.begin() + 1, c.id);
    r.slotsID.insert(r.slotsID.begin() + 1, c.slot);
    r.slotsEnhanceLevel.insert(r.slotsEnhanceLevel.begin() + 1, c.level);
    const CheckedRecord got = CheckRecord(r, kLayout);
    EXPECT_EQ(got.bag, CheckRecord(Good(), kLayout).bag) << c.what;
    EXPECT_EQ(got.warnings.size(), 1u) << c.what;
    EXPECT_EQ(got.stones.size(), 2u) << c.what;
    EXPECT_EQ(got.equipment.size(), 2u) << c.what;
    // Two of the cases use the chest id, and a refused stack must not turn up in this list either.
    EXPECT_TRUE(got.chests.empty()) << c.what;
  }
}

TEST(SaveCheck, ChestStacksComeFromTheBagEntriesWithTheirCountAndFromNowhereElse) {
  GameData r = Good();
  r.slotsSaveID.push_back(2);
  r.slotsID.push_back(5);
  r.slotsEnhanceLevel.push_back(2);  // two chests
  // Slot 3 is free among both the equipment and the stones, so these two chests can be refused
  // only for their kind, not for a taken slot.
  r.equipmentSlotsSaveID.push_back(2);
  r.equipmentSlotsID.push_back(3);
  r.equipmentEnhanceLevel.push_back(1);
  r.xuanJingSlotsSaveID.push_back(2);
  r.xuanJingSlotsID.push_back(3);
  r.xuanJingHeld.push_back(1);
  const CheckedRecord c = CheckRecord(r, kLayout);
  EXPECT_EQ(c.chests, (std::vector<SavedChestStack>{{2, 5, 2}}));
  EXPECT_EQ(c.bag, CheckRecord(Good(), kLayout).bag);
  EXPECT_EQ(c.equipment.size(), 2u);
  EXPECT_EQ(c.stones.size(), 2u);
  EXPECT_EQ(c.warnings.size(), 2u);  // the chest worn and the chest among the stones
}

TEST(SaveCheck, StoneAndEquipmentEntriesAreCheckedForTheirOwnLists) {
  struct Case {
    const char* what;
    // The value is the stack count in the first loop and the enhancement level in the second.
    int id, slot, value;
  };
  for (const Case& c :
       {Case{"empty stack", 1, 3, 0}, Case{"negative stack", 1, 3, -4},
        Case{"equipment in a stone slot", 0, 3, 1}, Case{"slot past the stone slots", 1, 8, 1}}) {
    GameData r = Good();
    r.xuanJingSlotsSaveID.insert(r.xuanJingSlotsSaveID.begin() + 1, c.id);
    r.xuanJingSlotsID.insert(r.xuanJingSlotsID.begin() + 1, c.slot);
    r.xuanJingHeld.insert(r.xuanJingHeld.begin() + 1, c.value);
    const CheckedRecord got = CheckRecord(r, kLayout);
    EXPECT_EQ(got.stones, CheckRecord(Good(), kLayout).stones) << c.what;
    EXPECT_EQ(got.warnings.size(), 1u) << c.what;
  }
  // In the last case item 0 follows item 3, which already holds slot 7: the earlier entry keeps
  // the slot and the later one is dropped.
  for (const Case& c : {Case{"slot 8", 3, 8, 0}, Case{"slot -1", 3, -1, 0},
                        Case{"a stone equipped", 4, 3, 0}, Case{"two in slot 7", 0, 7, 0}}) {
    GameData r = Good();
    r.equipmentSlotsSaveID.insert(r.equipmentSlotsSaveID.begin() + 1, c.id);
    r.equipmentSlotsID.insert(r.equipmentSlotsID.begin() + 1, c.slot);
    r.equipmentEnhanceLevel.insert(r.equipmentEnhanceLevel.begin() + 1, c.value);
    const CheckedRecord got = CheckRecord(r, kLayout);
    EXPECT_EQ(got.equipment, CheckRecord(Good(), kLayout).equipment) << c.what;
    EXPECT_EQ(got.warnings.size(), 1u) << c.what;
  }
  // A game with fewer than eight equipment slots takes only the ones it has.
  SaveLayout small = kLayout;
  // With seven slots the valid numbers are 0 to 6, so the item in slot 7 is dropped and the one in
  // slot 0 stays.
  small.equipmentSlots = 7;
  EXPECT_EQ(CheckRecord(Good(), small).equipment, (std::vector<SavedEquipment>{{0, 0, 100}}));
}

// The bag lists have lengths 2, 2 and 1, so one item loads; the second is not given a made-up
// level. The stone lists have 3, 2 and 2, so two stacks load. Each uneven group gives one warning.
TEST(SaveCheck, ParallelListsOfDifferentLengthsLoadTheShortest) {
  GameData r = Good();
  r.slotsEnhanceLevel.pop_back();
  r.xuanJingSlotsSaveID.push_back(1);
  const CheckedRecord got = CheckRecord(r, kLayout);
  EXPECT_EQ(got.bag, (std::vector<SavedEquipment>{{0, 0, 0}}));
  EXPECT_EQ(got.stones.size(), 2u);
  EXPECT_EQ(got.warnings.size(), 2u);
}

// Negative money becomes 0 and the level is brought into 1 to 70, with one warning for each value
// changed: the smallest integer with level 71 gives 0, 70 and two warnings.
TEST(SaveCheck, MoneyAndLevelStayInRange) {
  struct Case {
    std::int32_t money, level;
    std::int32_t wantMoney, wantLevel;
    std::size_t warnings;
  };
  for (const Case& c : {Case{30405, 1, 30405, 1, 0}, Case{-1, 70, 0, 70, 1},
                        Case{std::numeric_limits<std::int32_t>::min(), 71, 0, 70, 2},
                        Case{kMaxMoney, 0, kMaxMoney, 1, 1}, Case{0, -5, 0, 1, 1}}) {
    GameData r;
    r.money = c.money;
    r.playerLevel = c.level;
    const CheckedRecord got = CheckRecord(r, kLayout);
    EXPECT_EQ(got.money, c.wantMoney) << c.money;
    EXPECT_EQ(got.playerLevel, c.wantLevel) << c.level;
    EXPECT_EQ(got.warnings.size(), c.warnings) << c.money << " " << c.level;
  }
}

TEST(SaveDates, WrittenFormReadsBackAndBadTextsGiveTheEarliestDate) {
  for (DateTime d : {DateTime{}, DateTime{2026, 12, 23, 13, 57, 39},
                     DateTime{9999, 12, 31, 23, 59, 59}, DateTime{2024, 2, 29, 0, 0, 0}}) {
    auto back = ParseDateText(DateText(d));
    ASSERT_TRUE(back) << DateText(d);
    EXPECT_EQ(*back, d);
  }
  GameData r;
  // A level in range keeps the level check from adding a warning, so the counts below concern the
  // dates alone.
  r.playerLevel = 1;
  r.gotChestTime = "2026/12/23 13:57:39";
  r.enterDungeonTime = "";  // never set: no warning
  CheckedRecord got = CheckRecord(r, kLayout);
  EXPECT_EQ(got.gotChestTime, (DateTime{2026, 12, 23, 13, 57, 39}));
  EXPECT_EQ(got.enterDungeonTime, DateTime{});
  EXPECT_TRUE(got.warnings.empty());

  // Impossible dates are not moved to a near one: month 13, 30 February, hour 24 and a trailing
  // letter all give the default DateTime.
  for (const char* bad : {"yesterday", "2026/13/01 0:00:00", "2026/2/30", "2026/12/23 24:00:00",
                          "2026-12-23T13:57:39x"}) {
    // The same record is reused with its good chest time, so the single warning expected comes
    // from this field.
    r.enterDungeonTime = bad;
    got = CheckRecord(r, kLayout);
    EXPECT_EQ(got.enterDungeonTime, DateTime{}) << bad;
    EXPECT_EQ(got.warnings.size(), 1u) << bad;
  }
}

}  // namespace
}  // namespace q::save
