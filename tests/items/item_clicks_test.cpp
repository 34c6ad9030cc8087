// Item clicks: the window is found by the names of the item's grid (or of the trade window one
// level further up) in a fixed order, and each window hears what the click there tells it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "items/equipment.hpp"
#include "items/item_clicks.hpp"
#include "items/item_texts.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"

namespace q::items {
namespace {

using Calls = std::vector<std::string>;

// Every window at once, writing down what it is told.
class RecordingWindows : public BagItemClicks,
                         public EquipmentItemClicks,
                         public ShopItemClicks,
                         public EnhanceItemClicks,
                         public ChestItemClicks,
                         public TradingItemClicks {
 public:
  GameObject bagGrid{"BagGrid"}, xuanJingGrid{"XuanJingGrid"}, equipmentGrid{"EquipmentGrid"},
      shopGrid{"ShopGrid"}, tradingWindow{"TradingWindow"};
  Calls calls;

  const GameObject* BagGridObject() const override { return &bagGrid; }
  const GameObject* XuanJingGridObject() const override { return &xuanJingGrid; }
  const GameObject* EquipmentGridObject() const override { return &equipmentGrid; }
  const GameObject* ShopGridObject() const override { return &shopGrid; }
  const GameObject* TradingWindowObject() const override { return &tradingWindow; }

  void EquipmentClickedInBag(const Equipment& e) override {
    calls.push_back("bag equipment " + std::to_string(e.slotsID));
  }
  void XuanJingClickedInBag(const XuanJing& x) override {
    calls.push_back("bag stone " + x.Information());
  }
  void ChestClickedInBag(const TreasureChest& c) override {
    calls.push_back("bag chest " + c.information);
  }
  void SelectForEquipping(int bagSlot, int part) override {
    calls.push_back("equip select " + std::to_string(bagSlot) + " " + std::to_string(part));
  }
  void ShowEquipped(const std::string& info) override { calls.push_back("equip show " + info); }
  void ShowShopItem(const std::string& text, int shopID) override {
    calls.push_back("shop show " + std::to_string(shopID) + " " + text);
  }
  void SelectForEnhancing(const Equipment& e) override {
    calls.push_back("enhance select " + std::to_string(e.slotsID) + " " +
                    std::to_string(e.enhancement));
  }
  void PutXuanJingIn(int id) override { calls.push_back("enhance put " + std::to_string(id)); }
  void SelectChest(int bagSlot) override {
    calls.push_back("chest select " + std::to_string(bagSlot));
  }
  void SelectForTrading(int bagSlot) override {
    calls.push_back("trade select " + std::to_string(bagSlot));
  }
  void ShowTradingItem(const std::string& info) override { calls.push_back("trade show " + info); }
  void HideEnhanceWindow() override { calls.push_back("enhance hide"); }
  void OpenTreasureChest() override { calls.push_back("chest open"); }
  void HideRewardsText() override { calls.push_back("chest hide"); }
  void AddItemToTrading() override { calls.push_back("trade add"); }
};

struct ItemClicksTest : ::testing::Test {
  RecordingWindows windows;

  ItemClicksTest() { RegisterAll(); }
  ~ItemClicksTest() override {
    ItemClicks::bag = nullptr;
    ItemClicks::equipment = nullptr;
    ItemClicks::shop = nullptr;
    ItemClicks::enhance = nullptr;
    ItemClicks::chests = nullptr;
    ItemClicks::trading = nullptr;
  }
  void RegisterAll() {
    ItemClicks::bag = &windows;
    ItemClicks::equipment = &windows;
    ItemClicks::shop = &windows;
    ItemClicks::enhance = &windows;
    ItemClicks::chests = &windows;
    ItemClicks::trading = &windows;
  }

  // A tree of its own for the item: the names above it from the item upward, as a copy of a
  // window would have them (the click compares names, not objects).
  std::unique_ptr<GameObject> root;
  GameObject& PlaceItem(std::vector<std::string> above) {
    root = std::make_unique<GameObject>(above.back());
    GameObject* at = root.get();
    for (auto it = above.rbegin() + 1; it != above.rend(); ++it)
      at = &at->AddChild(std::make_unique<GameObject>(*it));
    return at->AddChild(std::make_unique<GameObject>("item"));
  }

  static void Fill(Equipment& e) {
    e.slotsID = 3;
    e.shopID = 5;
    e.enhancement = 2;
    e.boughtPrice = 25000;
    e.equipmentPart = EquipmentPart::Weapons;
    e.information = "INFO";
    e.previewInformation = "PREVIEW";
  }
  Equipment& EquipmentAt(std::vector<std::string> above) {
    Equipment& e = PlaceItem(std::move(above)).AddComponent<Equipment>();
    Fill(e);
    return e;
  }
  // The shop builds the text afresh: goods clicked in the frame the shop opens have none yet.
  static std::string ShopText() {
    Equipment e;
    Fill(e);
    return ShopItemText(25000, EquipmentInformation(e));
  }
};

TEST_F(ItemClicksTest, EquipmentClicksGoToTheWindowOfTheGridTheItemLiesIn) {
  const std::string shopText = ShopText();
  struct Case {
    std::vector<std::string> above;  // slot, grid, window …
    Calls expected;
  } cases[] = {
      {{"Slot", "BagGrid", "Bag"},
       {"bag equipment 3", "equip select 3 7", "enhance select 3 2", "trade select 3"}},
      {{"Slot", "EquipmentGrid"}, {"equip show INFO"}},
      {{"Slot", "ShopGrid"}, {"shop show 5 " + shopText}},
      {{"Slot", "Grid", "TradingWindow"}, {"trade show INFO"}},
      {{"Slot", "XuanJingGrid"}, {}},  // not a place for equipment
      {{"Slot", "OtherGrid", "OtherWindow"}, {}},
      {{"BagGrid"}, {}},                             // lying directly in a grid is no slot
      {{"Slot", "TradingWindow", "Somewhere"}, {}},  // the window is not the grid
  };
  for (auto& c : cases) {
    windows.calls.clear();
    EquipmentAt(c.above).EquipmentOnClicked();
    EXPECT_EQ(windows.calls, c.expected) << ::testing::PrintToString(c.above);
  }
}

TEST_F(ItemClicksTest, TheFirstMatchDecidesAndMissingWindowsAreSkipped) {
  windows.shopGrid.name = "BagGrid";  // a shop whose grid bears the bag's name
  EquipmentAt({"Slot", "BagGrid"}).EquipmentOnClicked();
  EXPECT_EQ(windows.calls.front(), "bag equipment 3");

  windows.calls.clear();
  ItemClicks::enhance = nullptr;
  ItemClicks::trading = nullptr;
  EquipmentAt({"Slot", "BagGrid"}).EquipmentOnClicked();
  EXPECT_EQ(windows.calls, (Calls{"bag equipment 3", "equip select 3 7"}));

  // Without a bag, the shop's grid (named like it) is found next.
  windows.calls.clear();
  ItemClicks::bag = nullptr;
  EquipmentAt({"Slot", "BagGrid"}).EquipmentOnClicked();
  EXPECT_EQ(windows.calls, (Calls{"shop show 5 " + ShopText()}));

  // Unregistered as well, the shop is not found either: nothing happens.
  windows.calls.clear();
  ItemClicks::Unregister(ItemClicks::shop, &windows);
  EXPECT_EQ(ItemClicks::shop, nullptr);
  EquipmentAt({"Slot", "BagGrid"}).EquipmentOnClicked();
  EXPECT_TRUE(windows.calls.empty());
}

TEST_F(ItemClicksTest, StoneClicksShowInTheBagGoIntoTheEnhancementOrShowTheirPrice) {
  auto stoneAt = [&](std::vector<std::string> above) -> XuanJing& {
    XuanJing& x = PlaceItem(std::move(above)).AddComponent<XuanJing>();
    x.xuanJingName = "一级玄晶";
    x.xuanJingSlotsID = 2;
    x.shopID = 4;
    x.boughtPrice = 10000;
    x.SetUpXuanJingInformation();
    return x;
  };
  const std::string info = XuanJingInformation("一级玄晶", "");
  struct Case {
    std::vector<std::string> above;
    Calls expected;
  } cases[] = {
      {{"Slot", "BagGrid"}, {"bag stone " + info}},
      {{"Slot", "XuanJingGrid"}, {"enhance put 2"}},
      {{"Slot", "ShopGrid"}, {"shop show 4 " + ShopItemText(10000, info)}},
      {{"Slot", "EquipmentGrid"}, {}},
      {{"Slot", "Grid", "TradingWindow"}, {}},
  };
  for (auto& c : cases) {
    windows.calls.clear();
    stoneAt(c.above).XuanJingOnClicked();
    EXPECT_EQ(windows.calls, c.expected) << ::testing::PrintToString(c.above);
  }
}

TEST_F(ItemClicksTest, ChestClicksCountInTheBagOnly) {
  auto chestAt = [&](std::vector<std::string> above) -> TreasureChest& {
    TreasureChest& c = PlaceItem(std::move(above)).AddComponent<TreasureChest>();
    c.slotsID = 4;
    c.information = "CHEST";
    return c;
  };
  chestAt({"Slot", "BagGrid"}).ChestOnClicked();
  EXPECT_EQ(windows.calls, (Calls{"bag chest CHEST", "chest select 4"}));
  windows.calls.clear();
  chestAt({"Slot", "ShopGrid"}).ChestOnClicked();
  chestAt({"Slot", "EquipmentGrid"}).ChestOnClicked();
  EXPECT_TRUE(windows.calls.empty());
}

}  // namespace
}  // namespace q::items
