// The lists of the shop and the chests as the world reads them from its scene values: every
// entry must be an item of the right kind; the shipped lists pass the check.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "items/equipment.hpp"
#include "items/item_catalogue.hpp"
#include "scenes/content.hpp"
#include "scenes/item_services.hpp"
#include "scenes/item_templates.hpp"
#include "scenes/template_store.hpp"
#include "support/bag_world.hpp"

namespace q::testing {
namespace {

// Puts all messages into one string so a single find searches them all and a failure can print
// them together. The newline after each keeps a search piece from matching across two messages.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

TEST(ItemServiceLists, EntriesOfTheWrongKindAreLeftOutAndPricesBelowWholeGoldAreNamed) {
  // Declared before the world so that it is destroyed after it: the world works in this directory
  // until its own end.
  TempDir dir;
  BagWorld world(dir.path);
  // Changed on the template before the lists are read, since the check takes the price from there.
  // 15000 copper isn't a whole number of gold, which is what the warning is about.
  world.Template(kHelmet).GetComponent<Equipment>()->boughtPrice = 15000;
  // Three of the six goods are bad: 99 is no id, the chest is the wrong kind, and a name stands
  // where an id belongs. The empty list needs array(), as empty braces would make a null.
  const nlohmann::json values = {{"shopGoods", {kSword, 99, kChest, "铁剑", kHelmet, kStone2}},
                                 {"chests", {kSword}},
                                 {"chestRewards", nlohmann::json::array()},
                                 {"successRateEntries", -1}};
  std::vector<std::string> errors, warnings;
  const auto lists = scenes::ReadItemServiceLists(values, world.templates, errors, warnings);

  // Bad goods are dropped and the rest close up in their order, so the helmet from position 4 ends
  // at index 1. No holes are kept here, unlike in the catalogue.
  ASSERT_EQ(lists.shopGoods.size(), 3u);
  EXPECT_EQ(lists.shopGoods[0].get(), &world.Template(kSword));
  EXPECT_EQ(lists.shopGoods[1].get(), &world.Template(kHelmet));
  EXPECT_EQ(lists.shopGoods[2].get(), &world.Template(kStone2));
  EXPECT_TRUE(lists.chests.empty());
  EXPECT_TRUE(lists.chestRewards.empty());
  // A negative count is reported and read as 0.
  EXPECT_EQ(lists.successRateEntries, 0);
  const std::string e = Joined(errors);
  // The number in brackets is the position in the scene values, not in the shortened result.
  for (const char* expected :
       {"shopGoods[1]: 99 is no item", "shopGoods[2]: 5 (江湖宝箱) is not",
        "shopGoods[3]: \"铁剑\" is no item", "chests[0]: 0 (铁剑) is not a chest",
        "\"chests\" names no chest", "\"chestRewards\" names no item",
        "\"successRateEntries\" is not a count"})
    EXPECT_NE(e.find(expected), std::string::npos) << expected << "\n" << e;
  // Three for the goods, two for the chests (the wrong entry, then the list left empty by it), one
  // for the rewards and one for the count.
  EXPECT_EQ(errors.size(), 7u) << e;
  // The price is only a warning: the helmet stays on sale.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("青布头巾 costs 15000 copper; the shop charges 1 whole gold"),
            std::string::npos)
      << warnings[0];
}

TEST(ItemServiceLists, TheShippedListsPassTheCheck) {
  Engine engine({.fixedStep = 1.0 / 60});
  auto& store = engine.CreateObject("Templates").AddComponent<scenes::TemplateStore>();
  // The templates are made from the shipped catalogue, so the ids in the shipped lists are checked
  // against the real items and their kinds.
  const auto templates = scenes::BuildItemTemplates(store, items::ItemCatalogue::Load());
  const nlohmann::json values = scenes::LoadSceneValues("world");
  std::vector<std::string> errors, warnings;
  const auto lists = scenes::ReadItemServiceLists(values, templates, errors, warnings);
  EXPECT_TRUE(errors.empty()) << Joined(errors);
  EXPECT_TRUE(warnings.empty()) << Joined(warnings);
  // A missing shopSlots reads as 0, so any goods at all would then fail here.
  EXPECT_LE(lists.shopGoods.size(), values.value("shopSlots", 0u)) << "every goods has a slot";
  EXPECT_GE(lists.successRateEntries, values.value("enhanceSlots", 0));
  EXPECT_FALSE(lists.chests.empty());
  EXPECT_FALSE(lists.chestRewards.empty());
}

}  // namespace
}  // namespace q::testing
