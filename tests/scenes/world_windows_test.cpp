// The real world's windows opened one after another, as a player meets them: a tap where they
// overlap reaches the window in front, never one behind it nor a HUD button under it.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "battle/battle_system.hpp"
#include "items/inventory_manager.hpp"
#include "world/hud/window_stack.hpp"
#include "world_scene_fixture.hpp"

namespace q::testing {
namespace {

std::optional<Rect> Intersection(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

struct WorldWindows : ::testing::Test {
  WorldScene world;
  WindowStack* stack = world.Object("HUD").GetComponent<WindowStack>();
  std::vector<std::function<void(InputState&)>> queued;

  WorldWindows() {
    world.engine.pollInput = [this](InputState& in) {
      auto actions = std::move(queued);
      queued.clear();
      for (auto& a : actions) a(in);
    };
    // Opened without a battle to show, the battle window would end it at once.
    world.Object("HUD/BattleUI").GetComponent<BattleSystem>()->SetEnabled(false);
    // The chat summary with lines in it, as in play.
    world.Object("HUD/ChatSummary/SmallChannelText").GetComponent<Text>()->text = "[世]甲:你好";
    world.Frame();
  }

  Rect ScreenRect(const std::string& path) {
    GameObject& o = world.Object(path);
    return ui::CanvasToScreen(ui::FrameOf(o).CanvasRect(), ui::ScreenScaleOf(o));
  }
  void Tap(Vec2 at) {
    queued.push_back([at](InputState& in) { in.PressPointer(at); });
    world.Frame();
    queued.push_back([at](InputState& in) { in.ReleasePointer(at); });
    world.Frame();
  }
  // The window or HUD part (a child of the HUD canvas) the topmost hit at `at` belongs to.
  std::string PartHitAt(Vec2 at) {
    auto hits = world.events.Raycast(at);
    for (GameObject* o = hits.empty() ? nullptr : hits.front().gameObject; o; o = o->parent())
      if (o->parent() && o->parent()->name == "HUD") return o->name;
    return "";
  }
};

TEST_F(WorldWindows, ATapWhereTwoWindowsOverlapReachesTheOneInFront) {
  ASSERT_NE(stack, nullptr);
  struct Case {
    std::vector<std::string> opened;  // in this order
    std::string at;                   // tapped at its centre; else where the opened overlap
    std::string reached;
  } cases[] = {
      // After the daily chest: the bag opened over the dialogue takes the tap, the dialogue
      // stays.
      {{"DialogUI", "Bag"}, "", "Bag"},
      {{"Bag", "DialogUI"}, "", "DialogUI"},
      {{"DialogUI", "Shop"}, "", "Shop"},
      {{"Shop", "PurchaseConfirm"}, "HUD/PurchaseConfirm/ConfirmPurchase", "PurchaseConfirm"},
      {{"Bag", "EnhanceWindow"}, "", "EnhanceWindow"},
      {{"Bag", "SellConfirm"}, "HUD/Bag/Close", "SellConfirm"},
      // Offering an item: the bag over the trade window, and back by a tap on its top.
      {{"TradingWindow", "Bag"}, "", "Bag"},
      {{"TradingWindow", "Bag"}, "HUD/TradingWindow/Title", "TradingWindow"},
      {{"ChatWindow", "FeedPanel"}, "", "FeedPanel"},
      {{"FeedPanel", "ChatWindow"}, "", "ChatWindow"},
      // The HUD's own buttons never lie over an open window.
      {{"FeedPanel"}, "HUD/SmallFeed", "FeedPanel"},
      {{"ChatWindow"}, "HUD/FeedButton", "ChatWindow"},
      {{"ChatWindow"}, "HUD/ChatSummary/Box", "ChatWindow"},
      // Modal windows: the battle over the bag; another player's question waits below it; the
      // battle's outcome shows over it.
      {{"Bag", "BattleUI"}, "HUD/Bag/Close", "BattleUI"},
      {{"BattleUI", "TradingRequest"}, "HUD/TradingRequest/Accept", "BattleUI"},
      {{"BattleUI", "EndBattleUI"}, "HUD/EndBattleUI/Close", "EndBattleUI"},
      {{"Announcement", "Bag"}, "HUD/Announcement/Confirm", "Announcement"},
      {{"SystemMenu", "ExitPanel"}, "HUD/SystemMenu/Close", "ExitPanel"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& w : c.opened) trace += w + " then ";
    SCOPED_TRACE(trace + "tap " + (c.at.empty() ? "where they overlap" : c.at));
    for (GameObject* w : stack->OpenWindows()) w->SetActive(false);
    world.Frame();
    for (const std::string& w : c.opened) {
      world.Object("HUD/" + w).SetActive(true);
      world.Frame();
    }
    Vec2 at;
    if (c.at.empty()) {
      auto shared =
          Intersection(ScreenRect("HUD/" + c.opened[0]), ScreenRect("HUD/" + c.opened[1]));
      ASSERT_TRUE(shared.has_value());
      at = shared->Center();
    } else {
      at = ScreenRect(c.at).Center();
    }
    EXPECT_EQ(PartHitAt(at), c.reached);
    Tap(at);
    // The tap reached nothing behind: each of the other windows is still open, no HUD button
    // under them opened another, and the one reached is in front (unless the tap closed it).
    for (const std::string& w : c.opened)
      if (w != c.reached) {
        EXPECT_TRUE(world.Object("HUD/" + w).activeSelf()) << w << " took the tap";
      }
    for (GameObject* w : stack->OpenWindows())
      EXPECT_NE(std::find(c.opened.begin(), c.opened.end(), w->name), c.opened.end())
          << w->name << " opened by a tap under the windows";
    if (world.Object("HUD/" + c.reached).activeSelf()) {
      ASSERT_NE(stack->Front(), nullptr);
      EXPECT_EQ(stack->Front()->name, c.reached);
    }
  }
}

// The bag in the shop keeper's selling mode, and offering to a trade, each look apart from the
// plain bag: their own heading and hint, a warmer panel for selling.
TEST_F(WorldWindows, TheBagsModesLookApart) {
  auto& bag = *world.Object("HUD/Bag").GetComponent<Image>();
  const Text& heading = *world.Object("HUD/Bag/Header").GetComponent<Text>();
  const Text& hint = *world.Object("HUD/Bag/Hint").GetComponent<Text>();
  auto* manager = InventoryManager::instance;
  ASSERT_NE(manager, nullptr);
  struct Look {
    std::string heading, hint;
    Color panel;
  };
  std::vector<Look> looks;
  for (int mode : {0, 1, 2}) {
    manager->btnCase = mode;
    manager->OpenBag();
    world.Frame();
    looks.push_back({heading.text, hint.text, bag.color});
    manager->CloseBag();
    world.Object("HUD/Bag").SetActive(false);
    world.Frame();
  }
  EXPECT_EQ(looks[0].heading, "行囊");
  EXPECT_EQ(looks[1].heading, "出售物品");
  EXPECT_EQ(looks[2].heading, "选择交易物品");
  EXPECT_NE(looks[1].hint, looks[0].hint);
  EXPECT_NE(looks[2].hint, looks[0].hint);
  EXPECT_NE(looks[1].panel, looks[0].panel);
}

}  // namespace
}  // namespace q::testing
