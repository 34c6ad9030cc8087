// The enhancement window, opened from the bag's enhance button and drawn over the bag: the item
// as it is and one level higher on the left; on the right the stone slots (a click puts one
// stone in), the enhancement slots, the total rate, the take-back and confirm buttons. The
// success and failure notices lie on the notices canvas: the window closes with the attempt.
#include <algorithm>

#include "items/enhance_manager.hpp"
#include "items/inventory_manager.hpp"
#include "items/item_texts.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/item_window.hpp"
#include "scenes/world/slot_grid.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

constexpr Vec2 kPanelSize{1600, 860};
// Lower than the centre, like the bag it lies over: clear of the HUD's top-right buttons.
constexpr float kPanelDrop = 60;
constexpr float kTop = 130, kLeft = 60;
constexpr float kDescribeW = 380, kDescribeH = 640, kDescribeGap = 24;
constexpr float kRight = kLeft + 2 * kDescribeW + kDescribeGap + 60;  // the right column
constexpr float kRightW = kPanelSize.x - kRight - 60;
constexpr int kStoneColumns = 4;
constexpr float kStoneSlot = 100, kEnhanceSlot = 92, kGap = 12;

Text& Caption(GameObject& parent, const char* name, const Place& place, const char* text) {
  ui::TextOptions o;
  o.fontSize = 32;
  o.color = kGold;
  o.bold = true;
  o.alignment = TextAnchor::MiddleLeft;
  return ui::MakeText(parent, name, place, text, o);
}

// A framed description box under its caption; returns its text.
Text& Describe(GameObject& p, const char* name, float x, const char* caption) {
  Caption(p, (std::string(name) + "Caption").c_str(),
          Place::At({0, 1}, {x, -kTop}, {kDescribeW, 50}), caption);
  return InfoBox(p, name, Place::At({0, 1}, {x, -(kTop + 56)}, {kDescribeW, kDescribeH}), 25,
                 Place::Fill(28, 24, 28, 24), "在行囊中点击一件装备，再点“强化”。");
}

// A notice in the middle of the screen, hidden.
GameObject& Notice(GameObject& canvas, const char* name, const char* text, Color color) {
  Image& panel = PaperPanel(canvas, name, Place::Center({0, 60}, {640, 220}));
  ui::TextOptions o;
  o.fontSize = 52;
  o.color = color;
  o.bold = true;
  ui::MakeText(panel.gameObject(), "Text", Place::Fill(40, 30, 40, 30), text, o);
  panel.gameObject().SetActive(false);
  return panel.gameObject();
}

}  // namespace

void BuildEnhanceWindow(const WindowContext& w, EnhanceManager& enhance, InventoryManager& bag) {
  const int stoneSlots = std::max(Value<int>(w.values, "xuanJingSlots", 8), 1);
  const int enhanceSlots = std::max(Value<int>(w.values, "enhanceSlots", 6), 1);
  const int stoneRows = (stoneSlots + kStoneColumns - 1) / kStoneColumns;
  // The enhancement slots in one row across the right column.
  const float enhanceSize =
      std::min(kEnhanceSlot, (kRightW + kGap) / static_cast<float>(enhanceSlots) - kGap);

  Image& panel =
      LacquerPanel(w.canvas, "EnhanceWindow", Place::Center({0, -kPanelDrop}, kPanelSize));
  GameObject& p = panel.gameObject();
  Heading(p, "Header", Place::At({0.5f, 1}, {0, -60}, {600, 70}), "装备强化");
  StyledButton(
      p, "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭",
      [&enhance] { enhance.CloseEnhanceWindow(); }, ButtonKind::Dark, 34);

  Text& before = Describe(p, "Current", kLeft, "当前");
  Text& after = Describe(p, "Preview", kLeft + kDescribeW + kDescribeGap, "强化后");

  float y = kTop;
  Caption(p, "XuanJingCaption", Place::At({0, 1}, {kRight, -y}, {kRightW, 50}),
          "玄晶（点击放入强化栏）");
  y += 56;
  const float stonesH = GridExtent(stoneRows, kStoneSlot, kGap);
  GameObject& stones = ui::MakeObject(
      p, "XuanJingGrid",
      Place::At({0, 1}, {kRight, -y}, {GridExtent(kStoneColumns, kStoneSlot, kGap), stonesH}));
  bag.xuanJingSlots = SlotGrid(stones, "XuanJingSlot", stoneSlots, kStoneColumns, kStoneSlot, kGap);
  y += stonesH + 30;

  Caption(p, "EnhanceCaption", Place::At({0, 1}, {kRight, -y}, {kRightW, 50}), "强化栏");
  y += 56;
  GameObject& slots = ui::MakeObject(
      p, "EnhanceSlots",
      Place::At({0, 1}, {kRight, -y}, {GridExtent(enhanceSlots, enhanceSize, kGap), enhanceSize}));
  enhance.enhanceSlots =
      SlotGrid(slots, "EnhanceSlot", enhanceSlots, enhanceSlots, enhanceSize, kGap);
  y += enhanceSize + 24;

  ui::TextOptions rate;
  rate.fontSize = 44;
  rate.color = Color::Bytes(255, 255, 0);
  rate.bold = true;
  rate.alignment = TextAnchor::MiddleLeft;
  Text& successInfo = ui::MakeText(p, "SuccessInfo", Place::At({0, 1}, {kRight, -y}, {kRightW, 64}),
                                   items::SuccessRateText(0), rate);
  y += 66;
  Text& prompt = PromptBar(p, "Prompt", Place::At({0, 1}, {kRight, -y}, {kRightW, 56}), "");
  prompt.fontSize = 28;
  prompt.gameObject().SetActive(false);

  StyledButton(
      p, "RemoveAllButton", Place::At({1, 0}, {-60 - 250 - 30, 40}, {250, 90}), "取回玄晶",
      [&enhance] { enhance.RemoveAll(); }, ButtonKind::Dark, 36);
  StyledButton(
      p, "ConfirmButton", Place::At({1, 0}, {-60, 40}, {250, 90}), "强化",
      [&enhance] { enhance.ConfirmEnhance(); }, ButtonKind::Red, 40);
  p.SetActive(false);

  bag.xuanJingGrid = &stones;
  enhance.enhanceWindow = &p;
  enhance.equipmentInfo = &before;
  enhance.previewInfo = &after;
  enhance.successInfo = &successInfo;
  enhance.promptText = &prompt;
}

void BuildEnhanceNotices(const WindowContext& w, EnhanceManager& enhance) {
  enhance.successWindow =
      &Notice(w.canvas, "EnhanceSuccess", "强化成功！", Color::Bytes(170, 40, 30));
  // Also shown for an attempt without stones, which uses nothing up: no word about the stones.
  enhance.failureWindow = &Notice(w.canvas, "EnhanceFailure", "强化失败！", kPaperText);
}

}  // namespace q::scenes::world
