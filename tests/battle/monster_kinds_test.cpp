// The monster kinds' content check, and the shipped kinds: every one loads, and the first field
// can be won by a new character attacking only (4 damage, 10 HP) while the second field cannot.
#include <gtest/gtest.h>

#include "battle/monster_kinds.hpp"
#include "items/item_catalogue.hpp"

namespace q::battle {
namespace {

const items::ItemCatalogue& Items() {
  static const items::ItemCatalogue catalogue = items::ItemCatalogue::Load();
  return catalogue;
}

std::string Kind(const std::string& change) {
  std::string k =
      R"({"id": 1, "map": "bamboo_forest", "figure": "boar", "name": "山林野猪", "level": 1,
          "maxHP": 16, "damage": 2, "experience": [6, 12], "money": [300, 800], "drops": [0, 24],
          "sheet": "monsters/boar.png", "battle": "battle/boar", "face": "faces/boar.png")";
  return R"({"kinds": [)" + k + change + "}]}";
}

TEST(MonsterKinds, AGoodKindLoads) {
  std::vector<std::string> errors;
  auto kinds = MonsterKinds::Parse(Kind(""), Items(), errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const MonsterKind* k = kinds.For("bamboo_forest", "boar");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->currentHP, 16);
  EXPECT_EQ(k->maxExperience, 12);
  EXPECT_EQ(k->drops, (std::vector<int>{0, 24}));
  EXPECT_EQ(kinds.For("bamboo_forest", "wolf"), nullptr);
}

TEST(MonsterKinds, ProblemsAreNamedAndTheKindIsLeftOut) {
  struct Case {
    const char* change;
    const char* says;
  } cases[] = {
      {R"(, "damage": 0)", "\"damage\" is 0 (at least 1)"},
      {R"(, "damage": -3)", "\"damage\" is -3"},
      {R"(, "maxHP": 0)", "\"maxHP\" is 0"},
      {R"(, "currentHP": 20)", "\"currentHP\" is above \"maxHP\""},
      {R"(, "experience": [12, 12])", "\"experience\" is empty"},
      {R"(, "money": [-1, 5])", "\"money\"[0] is -1"},
      {R"(, "drops": [28])", "drop 28 is not an equipment or stone"},
      {R"(, "drops": [999])", "drop 999 is not an equipment or stone"},
      {R"(, "speed": -1)", "\"speed\" must be"},
      {R"(, "colour": 1)", "unknown key \"colour\""},
      {R"(, "name": "<b>猪</b>")", "mark-up in \"name\""},
      {R"(, "damage": 3000000000)", "\"damage\" is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Later keys of the same name win in the parser: the change replaces the good value.
    std::vector<std::string> errors;
    auto kinds = MonsterKinds::Parse(Kind(c.change), Items(), errors);
    EXPECT_TRUE(kinds.kinds().empty());
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("monsters/monsters.json: kind 0"), std::string::npos);
    EXPECT_NE(errors.front().find(c.says), std::string::npos) << errors.front();
  }
  std::vector<std::string> errors;
  MonsterKinds::Parse("[1, 2]", Items(), errors);
  EXPECT_EQ(errors.size(), 1u);
}

// Fights are without chance: the player strikes first, ceil(hp / 4) attacks win, and the
// monster hits back after each but the last.
bool FreshCharacterWins(const MonsterKind& k) {
  const int attacks = (k.currentHP + 3) / 4;
  return 10 - (attacks - 1) * k.damage > 0;
}

TEST(MonsterKinds, TheShippedKindsGrowStrongerFieldByField) {
  auto kinds = MonsterKinds::Load(Items());
  ASSERT_EQ(kinds.kinds().size(), 7u);
  int strongestFirst = 0, weakestSecond = 1 << 30, weakestDungeon = 1 << 30;
  for (const MonsterKind& k : kinds.kinds()) {
    SCOPED_TRACE(k.name);
    const int strength = k.maxHP * k.damage;
    if (k.map == "bamboo_forest") {
      EXPECT_TRUE(FreshCharacterWins(k));
      strongestFirst = std::max(strongestFirst, strength);
    } else {
      EXPECT_FALSE(FreshCharacterWins(k));
      int& weakest = k.map == "pine_ridge" ? weakestSecond : weakestDungeon;
      weakest = std::min(weakest, strength);
    }
  }
  EXPECT_LT(strongestFirst, weakestSecond);
  EXPECT_LT(weakestSecond, weakestDungeon);
}

}  // namespace
}  // namespace q::battle
