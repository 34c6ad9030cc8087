// The checks of an uploaded save record and the commit's rewrite of its bag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character_fixture.hpp"
#include "characters/record_edit.hpp"
#include "characters/record_rules.hpp"

namespace quendrith::server {
namespace {

using testkit::record_json;
using testkit::TestCharacter;

// Items 0..9 equipment (item i worn in slot i % 8), 10 and 11 stones, 12 a chest; 24 bag slots
// and 8 stone slots.
CharacterLayout layout() {
  CharacterLayout l;
  // An item's id is its index in this list, so the order of the pushes matters. Ids 8 and 9 wrap
  // round to worn slots 0 and 1, which they share with items 0 and 1.
  for (int i = 0; i < 10; ++i) l.items.push_back({ItemKind::equipment, i % 8, {}});
  l.items.push_back({ItemKind::stone, -1, {}});
  l.items.push_back({ItemKind::stone, -1, {}});
  l.items.push_back({ItemKind::chest, -1, {}});
  l.bag_slots = 24;
  l.stone_slots = 8;
  return l;
}

// The passing record that the tests below start from. Several text edits search for its exact
// values, such as the slot list [0,23,5] and level 12, so a change here must be carried over to
// them.
TestCharacter full() {
  TestCharacter c;
  // The literal holds a backslash and then a quote, which is JSON's own escape, so a scan that
  // stopped at the first quote would cut the name short.
  c.name = "侠客\\\"甲";  // an escaped quote inside a text
  c.level = 12;
  c.exp = 345;
  c.money = 2147483647;
  // Each entry is id, slot, value. Slot 23 is the last of 24 and 100 the highest enhancement
  // allowed, so both upper limits are shown to pass.
  c.bag = {{3, 0, 0}, {9, 23, 100}, {3, 5, 2}};
  c.stones = {{10, 0, 4}, {11, 7, 1}};
  c.worn = {{7, 7, 5}, {1, 1, 0}};
  return c;
}

TEST(RecordRules, ARecordAsTheClientWritesItPassesAndIsRead) {
  const auto check = check_record(record_json(full()), layout());
  ASSERT_TRUE(check.record) << check.why;
  EXPECT_EQ(check.record->level, 12);
  EXPECT_EQ(check.record->exp, 345);
  EXPECT_EQ(check.record->money, 2147483647);
  // The bag keeps the order of the record, not that of the slots: slot 23 comes before slot 5.
  EXPECT_EQ(check.record->bag, (std::vector<RecordItem>{{3, 0, 0}, {9, 23, 100}, {3, 5, 2}}));
  // Copies count together whatever their enhancement: here one at 0 and one at 2.
  EXPECT_EQ(check.record->owns(3), 2);
  EXPECT_EQ(check.record->owns(7), 1);   // worn counts
  EXPECT_EQ(check.record->owns(10), 0);  // stones are no equipment
  EXPECT_TRUE(check_record(record_json(TestCharacter{}), layout()).record);  // a new character
  // A stack of chests lies in the bag like equipment, its count where equipment has its level.
  TestCharacter chests = full();
  chests.bag.push_back({12, 6, 2});
  const auto withChests = check_record(record_json(chests), layout());
  ASSERT_TRUE(withChests.record) << withChests.why;
  EXPECT_EQ(withChests.record->bag.back(), (RecordItem{12, 6, 2, true}));
  EXPECT_EQ(withChests.record->owns(12), 0);  // never offered in a trade
}

TEST(RecordRules, EachRefusalNamesItsCause) {
  // Every change works on a fresh character, so a case differs from the passing record only by its
  // own edit.
  const auto with = [](auto change) {
    TestCharacter c = full();
    change(c);
    return record_json(c);
  };
  // Replaces the first match only. The check on the search reports an edit whose text is no longer
  // in the record; the replace would then throw, since npos lies past the end.
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string good = record_json(full());
  // The cause depends on the field as well as the fault: 2147483648 is malformed as currentHP but
  // bad_money as money, and an oversized playerLevel is bad_level.
  const struct {
    const char* name;
    std::string text;
    Refusal refusal;
  } cases[] = {
      {"not JSON", "{\"playerName\":", Refusal::malformed},
      {"an array", "[1,2]", Refusal::malformed},
      {"a key missing", replaced(good, "\"currentHP\":120,", ""), Refusal::malformed},
      {"a key too many", replaced(good, "{", "{\"extra\":1,"), Refusal::malformed},
      {"a key twice", replaced(good, "\"currentHP\":120,", "\"currentHP\":120,\"currentHP\":1,"),
       Refusal::malformed},
      {"a fraction for an integer", replaced(good, "\"currentHP\":120", "\"currentHP\":1.5"),
       Refusal::malformed},
      {"an integer past 32 bits", replaced(good, "\"currentHP\":120", "\"currentHP\":2147483648"),
       Refusal::malformed},
      {"a vector without z", replaced(good, ",\"z\":0},\"cameraMax", "},\"cameraMax"),
       Refusal::malformed},
      {"a text for a list", replaced(good, "\"slotsID\":[0,23,5]", "\"slotsID\":\"0\""),
       Refusal::malformed},
      {"lists of different lengths", replaced(good, "\"slotsID\":[0,23,5]", "\"slotsID\":[0,23]"),
       Refusal::malformed},
      {"an id past the catalogue", with([](auto& c) { c.bag[0].id = 13; }), Refusal::bad_item},
      {"a negative id", with([](auto& c) { c.bag[0].id = -1; }), Refusal::bad_item},
      {"a stone in the bag", with([](auto& c) { c.bag[0].id = 10; }), Refusal::bad_item},
      {"a stack of no chests", with([](auto& c) {
         // Value 0 is fine for equipment, as in the entry replaced here, but for chests it is the
         // count, which must be at least 1.
         c.bag[0] = {12, 0, 0};
       }),
       Refusal::bad_slot},
      {"equipment in the stone slots", with([](auto& c) { c.stones[0].id = 3; }),
       Refusal::bad_item},
      {"a chest worn", with([](auto& c) {
         // Slot 4 is free and is where i % 8 would put item 12 if it were equipment, so only the
         // item's kind can cause the refusal.
         c.worn[0] = {12, 4, 0};
       }),
       Refusal::bad_item},
      {"a weapon worn as a helmet", with([](auto& c) { c.worn[0].slot = 0; }), Refusal::bad_item},
      {"a bag slot past the bag", with([](auto& c) { c.bag[0].slot = 24; }), Refusal::bad_slot},
      {"a bag slot taken twice", with([](auto& c) { c.bag[1].slot = 0; }), Refusal::bad_slot},
      {"a stone slot past the list", with([](auto& c) { c.stones[1].slot = 8; }),
       Refusal::bad_slot},
      {"an empty stack", with([](auto& c) { c.stones[0].value = 0; }), Refusal::bad_slot},
      {"an enhancement past 100", with([](auto& c) { c.bag[0].value = 101; }), Refusal::bad_slot},
      {"negative money", with([](auto& c) { c.money = -1; }), Refusal::bad_money},
      {"money past its cap", with([](auto& c) { c.money = 2147483648LL; }), Refusal::bad_money},
      {"level 0", with([](auto& c) { c.level = 0; }), Refusal::bad_level},
      {"level 71", with([](auto& c) { c.level = 71; }), Refusal::bad_level},
      {"a level past 32 bits", replaced(good, "\"playerLevel\":12", "\"playerLevel\":99999999999"),
       Refusal::bad_level},
  };
  for (const auto& c : cases) {
    const auto check = check_record(c.text, layout());
    EXPECT_FALSE(check.record) << c.name;
    EXPECT_EQ(check.refusal, c.refusal) << c.name << ": " << check.why;
    EXPECT_FALSE(check.why.empty()) << c.name;
  }
}

TEST(RecordEdit, ACommitTakesTheGivenOutAndPutsTheReceivedInTouchingNothingElse) {
  TestCharacter before = full();
  before.bag = {{3, 0, 4}, {5, 1, 0}, {3, 2, 0}, {12, 3, 2}, {3, 6, 0}};
  const std::string text = record_json(before);
  const auto record = *check_record(text, layout()).record;
  // Two 3s go (the unenhanced ones, the higher slot first), a 7 leaves the worn slots; an 8 and
  // a 9 come into the lowest free slots, past the chests' slot.
  const auto out = exchange_items(text, record, {3, 3, 7}, {8, 9}, 24);
  TestCharacter after = before;
  // Removing the 3s at slots 6 and 2 leaves 0, 1 and 3 taken, so the 8 gets slot 2 and the 9 slot
  // 4, both with enhancement 0. The list is in slot order, with the 8 ahead of the chests.
  after.bag = {{3, 0, 4}, {5, 1, 0}, {8, 2, 0}, {12, 3, 2}, {9, 4, 0}};
  after.worn = {{1, 1, 0}};
  // Comparing the whole text also covers the fields a trade must leave alone, such as money,
  // stones and name.
  EXPECT_EQ(out.text, record_json(after));
  EXPECT_TRUE(out.left_out.empty());
  const auto again = check_record(out.text, layout());
  ASSERT_TRUE(again.record) << again.why;
  // The record returned beside the text must match what a new reading of that text gives, or the
  // two would drift apart after a commit.
  EXPECT_EQ(again.record->bag, out.record.bag);
  EXPECT_EQ(out.record.owns(3), 1);

  // A full bag keeps what it has; what comes in and finds no slot is left out.
  TestCharacter packed;
  for (int slot = 0; slot < 24; ++slot) packed.bag.push_back({slot % 10, slot, 0});
  const std::string packed_text = record_json(packed);
  // Nothing is given, so no slot comes free and both received items are left out, listed in the
  // order they came.
  const auto full_out =
      exchange_items(packed_text, *check_record(packed_text, layout()).record, {}, {4, 6}, 24);
  EXPECT_EQ(full_out.text, packed_text);
  EXPECT_EQ(full_out.left_out, (std::vector<int>{4, 6}));
}

}  // namespace
}  // namespace quendrith::server
