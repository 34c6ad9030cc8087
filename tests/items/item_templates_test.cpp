// The item templates made from the catalogue: one per entry in id order, each with its icon,
// its component filled from the content and a button that reaches the copy it is made into.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/ui.hpp"
#include "items/equipment.hpp"
#include "items/item_clicks.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"
#include "scenes/item_templates.hpp"
#include "scenes/template_store.hpp"

namespace q::scenes {
namespace {

// A bag that notes which stone copy and which chest it was told about.
struct NotingBag : items::BagItemClicks {
  // The name is what counts: a click compares the name of the grid above the item with this one,
  // so the grid built in the scene may be another object.
  GameObject grid{"BagGrid"};
  // Borrowed addresses, to be compared with a copy's component. They stay null until a click
  // arrives, and are good only as long as the clicked copy lives.
  const XuanJing* stone = nullptr;
  const TreasureChest* chest = nullptr;
  const Equipment* equipment = nullptr;
  const GameObject* BagGridObject() const override { return &grid; }
  const GameObject* XuanJingGridObject() const override { return nullptr; }
  void EquipmentClickedInBag(const Equipment& e) override { equipment = &e; }
  void XuanJingClickedInBag(const XuanJing& x) override { stone = &x; }
  void ChestClickedInBag(const TreasureChest& c) override { chest = &c; }
};

struct ItemTemplates : ::testing::Test {
  // Comes first because the store below is a reference to a component on one of the engine's
  // objects; members are built in this order and destroyed in reverse.
  Engine engine{{.fixedStep = 1.0 / 60}};
  TemplateStore& store = engine.CreateObject("Templates").AddComponent<TemplateStore>();
  items::ItemCatalogue catalogue = items::ItemCatalogue::Load();
  NotingBag bag;

  // The click code finds its windows through static pointers, so the bag has to be registered
  // before any button is pressed.
  ItemTemplates() { items::ItemClicks::bag = &bag; }
  // The bag dies with the fixture; a pointer left behind would lead the next test's clicks to a
  // destroyed object.
  ~ItemTemplates() override { items::ItemClicks::bag = nullptr; }
};

TEST_F(ItemTemplates, EveryEntryBecomesATemplateAtItsIdWithItsValuesAndIcon) {
  auto templates = BuildItemTemplates(store, catalogue);
  ASSERT_EQ(static_cast<int>(templates.size()), catalogue.size());
  // Without this an empty catalogue would pass, as the loop would never run.
  ASSERT_GT(catalogue.size(), 0);
  for (int id = 0; id < catalogue.size(); ++id) {
    GameObject* t = templates[static_cast<std::size_t>(id)].get();
    ASSERT_NE(t, nullptr) << id;
    SCOPED_TRACE(t->name);
    // A template stays outside the scene; only the copies made from it are placed there and run.
    EXPECT_FALSE(t->inScene());
    EXPECT_EQ(t->name, catalogue.At(id)->name());
    ASSERT_NE(t->GetComponent<Image>(), nullptr);
    EXPECT_TRUE(t->GetComponent<Image>()->sprite.valid()) << catalogue.At(id)->icon;
    EXPECT_NE(t->GetComponent<Button>(), nullptr);
    if (auto* e = catalogue.EquipmentAt(id)) {
      Equipment* c = t->GetComponent<Equipment>();
      ASSERT_NE(c, nullptr);
      // The saveID is the catalogue id and so the link from a scene object back to its entry.
      EXPECT_EQ(c->saveID, id);
      EXPECT_EQ(c->equipmentName, e->equipmentName);
      EXPECT_EQ(c->equipmentPart, e->equipmentPart);
      EXPECT_EQ(c->damage, e->damage);
      EXPECT_EQ(c->evation, e->evation);
      EXPECT_EQ(c->boughtPrice, e->boughtPrice);
      EXPECT_EQ(c->color, e->color);
      EXPECT_EQ(c->curDurability, e->curDurability);
    } else if (auto* x = catalogue.XuanJingAt(id)) {
      XuanJing* c = t->GetComponent<XuanJing>();
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->saveID, id);
      EXPECT_EQ(c->xuanJingLevel, x->xuanJingLevel);
      EXPECT_EQ(c->xuanJingHeld, 1);
      // The count must point to the template's own child, since that is the link a copy has to
      // take over to its own child.
      EXPECT_EQ(c->xuanJingHeldText.get(), t->FindChild("Count")->GetComponent<Text>());
    } else {
      // What is neither equipment nor stone must be a chest here: a refused entry has no template
      // and would have stopped at the null check above.
      TreasureChest* c = t->GetComponent<TreasureChest>();
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->chestName, catalogue.ChestAt(id)->chestName);
      EXPECT_EQ(c->chestHeldText.get(), t->FindChild("Count")->GetComponent<Text>());
    }
  }
}

TEST_F(ItemTemplates, ACopysButtonAndCountBelongToTheCopy) {
  auto templates = BuildItemTemplates(store, catalogue);
  int stoneId = -1, chestId = -1;
  for (int id = 0; id < catalogue.size(); ++id) {
    // Takes the first id of each kind instead of fixed numbers, so the test doesn't depend on
    // where stones and chests stand in the shipped catalogue.
    if (stoneId < 0 && catalogue.IsXuanJing(id)) stoneId = id;
    if (chestId < 0 && catalogue.IsChest(id)) chestId = id;
  }
  ASSERT_GE(stoneId, 0);
  ASSERT_GE(chestId, 0);

  // The item must lie in a slot and the slot in the grid, because the click looks for the grid's
  // name two levels above the item.
  GameObject& grid = engine.CreateObject("BagGrid");
  GameObject& slot0 = engine.CreateObject("Slot0", &grid.transform());
  GameObject& slot1 = engine.CreateObject("Slot1", &grid.transform());
  GameObject& slot2 = engine.CreateObject("Slot2", &grid.transform());
  GameObject& stone =
      engine.Instantiate(*templates[static_cast<std::size_t>(stoneId)], &slot0.transform());
  GameObject& chest =
      engine.Instantiate(*templates[static_cast<std::size_t>(chestId)], &slot1.transform());
  // Id 0 is used without a search, so this relies on the shipped catalogue having equipment there.
  GameObject& sword = engine.Instantiate(*templates[0], &slot2.transform());
  stone.GetComponent<XuanJing>()->xuanJingHeld = 4;
  // Starts the copies, which builds the stone's text, and writes the counts. The clicks come after
  // it so that the bag is told about items that are ready.
  engine.RunFrame();

  // The copy shows 4 while the template's text stays empty. A count link still pointing to the
  // template would write the 4 there instead.
  EXPECT_EQ(stone.FindChild("Count")->GetComponent<Text>()->text, "4");
  EXPECT_EQ(
      templates[static_cast<std::size_t>(stoneId)]->FindChild("Count")->GetComponent<Text>()->text,
      "");
  stone.GetComponent<Button>()->onClick.Invoke();
  chest.GetComponent<Button>()->onClick.Invoke();
  sword.GetComponent<Button>()->onClick.Invoke();
  // Compared by address: a button still bound to the template would not hand over the copy's
  // component.
  EXPECT_EQ(bag.stone, stone.GetComponent<XuanJing>());
  EXPECT_EQ(bag.chest, chest.GetComponent<TreasureChest>());
  EXPECT_EQ(bag.equipment, sword.GetComponent<Equipment>());
  EXPECT_FALSE(bag.stone->Information().empty());
}

TEST_F(ItemTemplates, ARefusedEntryLeavesAnEmptyHandleInItsPlace) {
  // The colour "bad" is no tag, so entry 0 is refused, while entry 1 is a valid chest with a
  // shipped icon.
  std::vector<std::string> errors;
  nlohmann::json items = nlohmann::json::array({{{"id", 0},
                                                 {"kind", "chest"},
                                                 {"name", "坏箱"},
                                                 {"color", "bad"},
                                                 {"icon", "x.png"},
                                                 {"description", ""}},
                                                {{"id", 1},
                                                 {"kind", "chest"},
                                                 {"name", "宝箱"},
                                                 {"color", "<color=gold>"},
                                                 {"icon", "items/chest_daily.png"},
                                                 {"description", ""}}});
  auto broken = items::ItemCatalogue::Parse(nlohmann::json{{"items", items}}.dump(), errors);
  auto templates = BuildItemTemplates(store, broken);
  // The list keeps one handle per id, the empty one included, so templates[1] is still item 1.
  // Code that indexes by id has to test the handle before using it.
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_FALSE(templates[0]);
  ASSERT_TRUE(templates[1]);
  EXPECT_EQ(templates[1]->name, "宝箱");
}

}  // namespace
}  // namespace q::scenes
