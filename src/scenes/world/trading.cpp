// The trade window: the title with the partner's name, the own row and the partner's row of
// slots each under its lock state, the take-back, lock and confirm buttons, the description
// panel on the right; the request window above the middle; the avatars' trade button beside
// the talk buttons; and the trade prompt on the notices canvas.
#include <algorithm>
#include <functional>

#include "items/slot_model.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/item_window.hpp"
#include "scenes/world/windows.hpp"
#include "trade/other_player_stats_sync.hpp"
#include "trade/player_trading_manager.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

constexpr float kSlot = 112, kGap = 14;
constexpr float kLeft = 70, kDescribeW = 520;
constexpr int kDefaultSlots = 6;

float RowWidth(int count) {
  return static_cast<float>(count) * kSlot + static_cast<float>(count - 1) * kGap;
}

// One row ("<side>Row"): its lock mark and lock text above, the slots below. Items lie in the
// slots, the slots in the row, the row in the window: the window is an item's third ancestor.
items::SlotList Row(GameObject& window, const std::string& side, float top, int count,
                    Ref<GameObject>& lockMark, Ref<Text>& lockText) {
  Image& mark = ui::MakeImage(window, side + "LockMark", Place::At({0, 1}, {kLeft, -top}, {56, 56}),
                              Color{1, 1, 1, 1}, Picture("icons/lock.png"), false);
  mark.gameObject().SetActive(false);
  lockMark = &mark.gameObject();
  ui::TextOptions o;
  o.fontSize = 32;
  o.color = kGold;
  o.bold = true;
  o.alignment = TextAnchor::MiddleLeft;
  lockText = &ui::MakeText(window, side + "LockText",
                           Place::At({0, 1}, {kLeft + 70, -top}, {520, 56}), "", o);

  GameObject& row = ui::MakeObject(
      window, side + "Row", Place::At({0, 1}, {kLeft, -(top + 68)}, {RowWidth(count), kSlot}));
  items::SlotList slots;
  for (int i = 0; i < count; ++i) {
    Image& slot = ui::MakeImage(
        row, "Slot" + std::to_string(i),
        Place::At({0, 1}, {static_cast<float>(i) * (kSlot + kGap), 0}, {kSlot, kSlot}),
        Color{1, 1, 1, 1}, Picture("ui/slot.png"), false);
    slot.type = Image::Type::Sliced;
    slots.emplace_back(&slot.gameObject());
  }
  return slots;
}

void BuildRequestWindow(GameObject& canvas, PlayerTradingManager& trading) {
  // Lacquer, as the trade window: the requester's name is yellow.
  Image& box = LacquerPanel(canvas, "TradingRequest", Place::Center({0, 160}, {860, 420}));
  GameObject& b = box.gameObject();
  Heading(b, "Heading", Place::At({0.5f, 1}, {0, -80}, {640, 70}), "交易请求", 48);
  ui::TextOptions o;
  o.fontSize = 38;
  o.color = kLight;
  Text& text = ui::MakeText(b, "RequestText", Place::Center({0, 15}, {740, 100}), "", o);
  StyledButton(
      b, "Accept", Place::At({0.5f, 0}, {-150, 90}, {260, 96}), "接受",
      [&trading] { trading.AcceptTradingBtnOnClicked(); }, ButtonKind::Red);
  StyledButton(
      b, "Refuse", Place::At({0.5f, 0}, {150, 90}, {260, 96}), "拒绝",
      [&trading] { trading.RefuseTradingBtnOnClicked(); }, ButtonKind::Dark);
  b.SetActive(false);
  trading.tradingRequestWindow = &b;
  trading.tradingRequestText = &text;
}

// The avatars share it; the scene hands it to the avatar template once the HUD stands.
void BuildTradingButton(GameObject& canvas) {
  // Beside the talk buttons, so an NPC and a player close by both stay reachable.
  Button& button = IconButton(canvas, "TradingButton", Place::At({0.5f, 0}, {660, 392}, {132, 132}),
                              "icons/trade.png", [] { OtherPlayerStatsSync::PressTradingBtn(); });
  GameObject& b = button.gameObject();
  PromptBar(b, "Label", Place::At({0.5f, 0}, {0, -34}, {120, 44}), "交易").fontSize = 28;
  Text& name = PromptBar(b, "Name", Place::At({0.5f, 1}, {0, 40}, {240, 44}), "");
  name.fontSize = 26;
  name.richText = false;  // a nickname shows as typed
  b.SetActive(false);
}

}  // namespace

void BuildTradingWindow(const WindowContext& w, PlayerTradingManager& trading) {
  const int count = std::clamp(Value<int>(w.values, "tradingSlots", kDefaultSlots), 1, 8);
  const float rowW = RowWidth(count);
  constexpr float kOwnTop = 140, kRowStep = 230;
  const float panelW = kLeft + rowW + 60 + kDescribeW + 50;
  constexpr float panelH = 720;

  // As high as the HUD's top-right buttons allow: the bag, opened over it to offer an item,
  // sits lower and leaves its top with the title and the close button to tap.
  Image& panel = LacquerPanel(w.canvas, "TradingWindow", Place::Center({0, 25}, {panelW, panelH}));
  GameObject& p = panel.gameObject();
  // Title and close button near the top edge, which the bag opened over the window leaves free.
  Text& title = Heading(p, "Title", Place::At({0.5f, 1}, {0, -24}, {900, 70}), "");
  StyledButton(
      p, "Close", Place::At({1, 1}, {-40, -24}, {220, 80}), "取消交易",
      [&trading] { trading.CloseTradingBtnOnClicked(); }, ButtonKind::Dark, 34);

  trading.tradingSlots = Row(p, "Own", kOwnTop, count, trading.lockImg, trading.lockText);
  trading.targetTradingSlots =
      Row(p, "Target", kOwnTop + kRowStep, count, trading.targetLockImg, trading.targetLockText);
  for (int i = 0; i < count; ++i) {
    GameObject& slot = *trading.tradingSlots[static_cast<std::size_t>(i)];
    slot.GetComponent<Image>()->raycastTarget = true;  // an empty own slot is a button
    Button& b = slot.AddComponent<Button>();
    b.onClick.AddListener([&trading, i] { trading.TradingSlot0BtnOnClicked(i); });
  }

  // Take back, lock or unlock, confirm: one row under the rows.
  constexpr float kButtonW = 230, kButtonH = 90;
  auto button = [&p](const char* name, int place, const char* label, std::function<void()> fn,
                     ButtonKind kind) -> GameObject& {
    const float x = kLeft + static_cast<float>(place) * (kButtonW + 24);
    return StyledButton(p, name, Place::At({0, 0}, {x, 44}, {kButtonW, kButtonH}), label,
                        std::move(fn), kind, 36)
        .gameObject();
  };
  GameObject& putBack = button(
      "PutBackButton", 0, "取回", [&trading] { trading.PutItemBack(); }, ButtonKind::Jade);
  GameObject& lock = button(
      "LockButton", 1, "锁定", [&trading] { trading.LockOrUnlockTrading(); }, ButtonKind::Red);
  GameObject& confirm = button(
      "ConfirmButton", 2, "确认交易", [&trading] { trading.ConfirmBtnOnClicked(); },
      ButtonKind::Red);
  confirm.SetActive(false);

  // The description of an item clicked in either row; a hint stands in its place until then.
  const Description describe =
      DescriptionPanel(p, Place::At({1, 1}, {-50, -kOwnTop}, {kDescribeW, panelH - kOwnTop - 44}),
                       "点击空格放入装备\n点击物品查看详情", 27, Place::Fill(34, 30, 34, 30));
  Text& infoText = describe.info;
  describe.panel.SetActive(false);
  p.SetActive(false);

  BuildRequestWindow(w.canvas, trading);
  BuildTradingButton(w.canvas);

  trading.tradingWindow = &p;
  trading.tradingWindowTitle = &title;
  trading.tradingItemInfo = &infoText;
  trading.putItemBackBtn = &putBack;
  trading.lockBtn = &lock;
  trading.confirmBtn = &confirm;
}

void BuildTradingPrompt(const WindowContext& w, PlayerTradingManager& trading) {
  // The notices' dark band, below the two top notices.
  // Narrow enough to keep clear of the status's experience bar at the top left.
  Text& t = PromptBar(w.canvas, "TradingPrompt", Place::At({0.5f, 1}, {0, -126}, {640, 52}), "");
  GameObject& obj = t.gameObject();
  if (auto* bar = obj.GetComponent<Image>()) {
    bar->sprite = {};
    bar->color = Color::Bytes(12, 9, 12, 200);
  }
  ui::MakeImage(obj, "Rim", Place::Fill(), Color{1, 1, 1, 1}, Picture("ui/prompt_bar.png"), false)
      .type = Image::Type::Sliced;
  obj.SetActive(false);
  trading.tradingPromptText = &t;
}

}  // namespace q::scenes::world
