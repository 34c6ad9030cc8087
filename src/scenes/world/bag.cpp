// The bag window: the bag slots, the description panel with its buttons and the money; its
// button in the HUD's top-right row; and the sell confirmation above it. The stone slots lie in
// the enhancement window (enhance.cpp); the bag shows a copy of each stack.
#include <algorithm>

#include "items/enhance_manager.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/item_window.hpp"
#include "scenes/world/slot_grid.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

constexpr int kBagColumns = 6;
constexpr float kBagSlot = 116, kBagGap = 12;
constexpr float kDescribeW = 520;
// Lower than the centre: the window keeps clear of the HUD's top-right buttons, and of the top of
// the trade window it opens over.
constexpr float kPanelDrop = 80;

// A coin and its counter.
Text& Coin(GameObject& row, const char* name, float x, const char* icon) {
  ui::MakeImage(row, std::string(name) + "Icon", Place::At({0, 0.5f}, {x, 0}, {48, 48}),
                Color{1, 1, 1, 1}, Picture(icon), false);
  ui::TextOptions o;
  o.fontSize = 34;
  o.color = kLight;
  o.bold = true;
  o.alignment = TextAnchor::MiddleLeft;
  o.richText = false;
  return ui::MakeText(row, name, Place::At({0, 0.5f}, {x + 60, 0}, {160, 56}), "0", o);
}

// The bag's look follows its mode: selling to the shop keeper shows a red heading and its own
// hint on a warmer panel, offering to a trade its own heading and hint, so the player never
// mistakes one for the other.
class BagModeLook : public Component {
 public:
  Ref<InventoryManager> bag;
  Ref<Text> heading;
  Ref<Text> hint;
  Ref<Image> panel;

  void LateUpdate() override {
    const int mode = bag ? bag->btnCase : 0;
    if (mode == shown_) return;
    shown_ = mode;
    if (heading) {
      heading->text = mode == 1 ? "出售物品" : mode == 2 ? "选择交易物品" : "行囊";
      heading->color = mode == 1 ? Color::Bytes(255, 120, 90) : kGold;
    }
    if (hint) hint->text = mode == 1 ? "点击要出售的装备" : mode == 2 ? "点击要交易的装备" : kHint;
    if (panel) panel->color = mode == 1 ? Color::Bytes(255, 200, 185) : Color{1, 1, 1, 1};
  }
  static constexpr const char* kHint = "点击物品查看详情";

 private:
  int shown_ = -1;
};

void BuildSellConfirm(GameObject& canvas, InventoryManager& bag) {
  // The text's parent is the window: confirming or cancelling hides it.
  bag.confirmSellText =
      &ConfirmWindow(canvas, "SellConfirm", "ConfirmSellText",
                     {"ConfirmSell", "出售", [&bag] { bag.ConfirmSellBtnClicked(); }},
                     {"CancelSell", "取消", [&bag] { bag.CancelSellBtnClicked(); }})
           .question;
}

}  // namespace

void BuildBag(const WindowContext& w, InventoryManager& bag) {
  const int bagSlots = std::max(Value<int>(w.values, "bagSlots", 24), 1);
  const int bagRows = (bagSlots + kBagColumns - 1) / kBagColumns;
  const float gridW = GridExtent(kBagColumns, kBagSlot, kBagGap);
  const float gridH = GridExtent(bagRows, kBagSlot, kBagGap);
  constexpr float kLeft = 70, kTop = 130;
  const float panelW = kLeft + gridW + 40 + kDescribeW + 50;

  auto toggle = [&bag, equipment = Ref<EquipmentManager>(w.parts.equipment)] {
    if (bag.bagUI && bag.bagUI->activeSelf()) {
      bag.CloseBag();
      bag.bagUI->SetActive(false);
      return;
    }
    if (EquipmentManager* e = equipment.get()) e->CloseEquipmentWindow();
    bag.OpenBag();
  };
  IconButton(w.canvas, "BagButton", Place::At({1, 1}, {-290, -30}, {112, 112}), "icons/bag.png",
             toggle);

  const float panelH = kTop + gridH + 50 + 70 + 40;
  Image& panel = LacquerPanel(w.canvas, "Bag", Place::Center({0, -kPanelDrop}, {panelW, panelH}));
  GameObject& p = panel.gameObject();
  Text& heading = Heading(p, "Header", Place::At({0.5f, 1}, {0, -60}, {600, 70}), "行囊");
  StyledButton(p, "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭", toggle,
               ButtonKind::Dark, 34);

  GameObject& grid =
      ui::MakeObject(p, "BagGrid", Place::At({0, 1}, {kLeft, -kTop}, {gridW, gridH}));
  bag.slots = SlotGrid(grid, "Slot", bagSlots, kBagColumns, kBagSlot, kBagGap);

  GameObject& money = ui::MakeObject(p, "Money", Place::At({0, 0}, {kLeft, 40}, {gridW, 70}));
  Text& goldText = Coin(money, "GoldText", 0, "icons/coin_gold.png");
  Text& silverText = Coin(money, "SilverText", 250, "icons/coin_silver.png");
  Text& copperText = Coin(money, "CopperText", 500, "icons/coin_copper.png");

  // The description panel: the text above, the buttons below; each button shows only when a
  // click on an item asks for it. Until then a hint stands in its place.
  const Description describe =
      DescriptionPanel(p, Place::At({1, 1}, {-50, -kTop}, {kDescribeW, panelH - kTop - 40}),
                       BagModeLook::kHint, 26, Place::Fill(34, 124, 34, 28));
  GameObject& d = describe.panel;
  Text& infoText = describe.info;
  // One row of three places: the use button and the sell button take the first (the bag mode
  // shows one of them), the enhance button the second, the add-to-trade button the third.
  constexpr float kButtonW = (kDescribeW - 2 * 30 - 2 * 14) / 3;
  auto button = [&d](const char* name, int place, const char* label, std::function<void()> fn,
                     ButtonKind kind) -> GameObject& {
    const float x = 30 + static_cast<float>(place) * (kButtonW + 14);
    Button& b = StyledButton(d, name, Place::At({0, 0}, {x, 30}, {kButtonW, 84}), label,
                             std::move(fn), kind, 32);
    b.gameObject().SetActive(false);
    return b.gameObject();
  };
  GameObject& use = button(
      "UseButton", 0, "使用", [&bag] { bag.UseBtnOnClicked(); }, ButtonKind::Jade);
  GameObject& sell = button(
      "SellButton", 0, "出售", [&bag] { bag.SellBtnClicked(); }, ButtonKind::Red);
  GameObject& enhance = button(
      "EnhanceButton", 1, "强化",
      [enhance = Ref<EnhanceManager>(w.parts.enhance)] {
        if (enhance) enhance->OpenEnhanceWindow();
      },
      ButtonKind::Dark);
  GameObject& trade = button(
      "AddToTradingButton", 2, "加入交易", [&bag] { bag.AddToTradingBtnOnClicked(); },
      ButtonKind::Jade);
  d.SetActive(false);
  p.SetActive(false);

  BagModeLook& look = p.AddComponent<BagModeLook>();
  look.bag = &bag;
  look.heading = &heading;
  look.panel = &panel;
  if (GameObject* h = p.FindChild("Hint")) look.hint = h->GetComponent<Text>();

  BuildSellConfirm(w.canvas, bag);

  bag.bagUI = &p;
  bag.bagGrid = &grid;
  bag.equipmentInfo = &infoText;
  bag.describeGameObject = &d;
  bag.GoldText = &goldText;
  bag.SilverText = &silverText;
  bag.CopperText = &copperText;
  bag.useBtn = &use;
  bag.enhanceBtn = &enhance;
  bag.sellBtn = &sell;
  bag.addToTradingBtn = &trade;
}

}  // namespace q::scenes::world
