// The real world scene's HUD: the timed notices read above every window, the loading panel and
// the open game menu included.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/scenes.hpp"
#include "support/round_metrics.hpp"
#include "world/hud/ui_manager.hpp"

namespace {

bool Overlap(const q::Rect& a, const q::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct WorldLayout : ::testing::TestWithParam<int> {
  q::testing::RoundMetrics metrics;
  q::Engine engine{{.fixedStep = 1.0 / 60}};
  q::EventSystem events{engine};
  q::UIManager* ui = nullptr;

  std::filesystem::path data;

  WorldLayout() {
    q::Text::SetMetrics(&metrics);
    engine.input().screenWidth = GetParam();
    engine.input().screenHeight = 1080;
    q::scenes::RegisterScenes(engine);
    engine.LoadSceneNow(1);
    // The game's save goes to a folder of the test's own, never to the player's data.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quendrith-layout-XXXXXX").string();
    if (::mkdtemp(pattern.data())) data = pattern;
    q::GameSLManager::instance->dataDirectory = data;
    engine.RunFrame();
    ui = q::UIManager::instance;
  }
  ~WorldLayout() override {
    // The player goes first, its exit save with it, so that nothing is written after the
    // folder is gone.
    if (ui && ui->player) {
      engine.Destroy(*ui->player);
      engine.RunFrame();
    }
    q::Text::SetMetrics(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  }

  q::GameObject& Object(const std::string& path) {
    q::GameObject* o = engine.FindAny(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  q::Rect CanvasRect(const std::string& path) { return q::ui::FrameOf(Object(path)).CanvasRect(); }
};

// The menu open; its title button, stuck recovery (with the loading bar) and the chest button
// pressed together.
TEST_P(WorldLayout, NoticesLieAboveTheLoadingPanelAndTheOpenMenu) {
  ASSERT_NE(ui, nullptr);
  ui->announcement->SetActive(false);
  ui->SystemMenuClicked();
  ui->TitleMoneyBtn();
  ui->PlayerGetStuck();
  ui->GotChestTextBtn();
  engine.RunFrame();
  ASSERT_TRUE(Object("HUD/LoadingPanel").activeInHierarchy());
  ASSERT_TRUE(Object("HUD/SystemMenu").activeInHierarchy());

  for (const char* path : {"Notices/TitleNotice", "Notices/StuckNotice", "Notices/ChestPanel"}) {
    SCOPED_TRACE(path);
    q::GameObject& notice = Object(path);
    ASSERT_TRUE(notice.activeInHierarchy());
    // The ray cast sees graphics topmost first, as they are drawn.
    auto* back = notice.GetComponent<q::Image>();
    ASSERT_NE(back, nullptr);
    back->raycastTarget = true;
    auto hits = events.Raycast(q::EventSystem::ScreenCenter(notice));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject, &notice)
        << "drawn over it: " << hits.front().gameObject->name;
  }
}

TEST_P(WorldLayout, ShortNoticesKeepClearOfTheOpenMenuAndOfEachOther) {
  const q::Rect menu = CanvasRect("HUD/SystemMenu");
  const q::Rect title = CanvasRect("Notices/TitleNotice");
  const q::Rect stuck = CanvasRect("Notices/StuckNotice");
  const q::Rect canvas = CanvasRect("Notices");
  EXPECT_FALSE(Overlap(title, menu));
  EXPECT_FALSE(Overlap(stuck, menu));
  EXPECT_FALSE(Overlap(title, stuck));
  for (const q::Rect& r : {title, stuck}) {
    EXPECT_GE(r.x, canvas.x);
    EXPECT_LE(r.x + r.w, canvas.x + canvas.w);
    EXPECT_LE(r.y + r.h, canvas.y + canvas.h);
  }
}

// Either window open, the HUD's round buttons stay free to press (they open and close them);
// the sell question lies above the bag.
TEST_P(WorldLayout, WindowsLeaveTheHudButtonsFreeAndTheSellQuestionLiesAboveTheBag) {
  ui->announcement->SetActive(false);
  const q::Rect canvas = CanvasRect("HUD");
  for (const char* window : {"HUD/Bag", "HUD/EquipmentWindow", "HUD/EnhanceWindow", "HUD/Shop"}) {
    SCOPED_TRACE(window);
    Object(window).SetActive(true);
    const q::Rect w = CanvasRect(window);
    EXPECT_GE(w.y, canvas.y);
    EXPECT_LE(w.y + w.h, canvas.y + canvas.h);
    for (const char* button :
         {"HUD/BagButton", "HUD/EquipmentButton", "HUD/MapButton", "HUD/MenuButton"})
      EXPECT_FALSE(Overlap(w, CanvasRect(button))) << button;
    Object(window).SetActive(false);
  }
  Object("HUD/Bag").SetActive(true);
  Object("HUD/SellConfirm").SetActive(true);
  engine.RunFrame();
  q::GameObject& confirm = Object("HUD/SellConfirm/ConfirmSell");
  auto hits = events.Raycast(q::EventSystem::ScreenCenter(confirm));
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().gameObject, &confirm)
      << "drawn over it: " << hits.front().gameObject->name;
}

// The shop opens from the dialogue window and lies over it; its question lies over the shop.
// The enhancement window lies over the bag it opens from.
TEST_P(WorldLayout, TheShopLiesOverTheDialogueAndTheEnhancementWindowOverTheBag) {
  ui->announcement->SetActive(false);
  struct Case {
    const char* below;
    const char* above;
    const char* pressed;  // must be the topmost graphic at its centre
  } cases[] = {
      {"HUD/DialogUI", "HUD/Shop", "HUD/Shop/Description/BuyButton"},
      {"HUD/Shop", "HUD/PurchaseConfirm", "HUD/PurchaseConfirm/ConfirmPurchase"},
      {"HUD/Bag", "HUD/EnhanceWindow", "HUD/EnhanceWindow/ConfirmButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.above);
    Object(c.below).SetActive(true);
    Object(c.above).SetActive(true);
    q::GameObject& pressed = Object(c.pressed);
    for (q::GameObject* o = &pressed; o; o = o->parent()) o->SetActive(true);
    engine.RunFrame();
    auto hits = events.Raycast(q::EventSystem::ScreenCenter(pressed));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject, &pressed)
        << "drawn over it: " << hits.front().gameObject->name;
    Object(c.above).SetActive(false);
    Object(c.below).SetActive(false);
  }
}

// The trade window and the request leave the HUD buttons free; the bag, opened from the trade
// window to offer an item, lies above it; the trade prompt keeps clear of the other notices.
TEST_P(WorldLayout, TheBagOpensAboveTheTradeWindowAndTheTradePromptKeepsClear) {
  ui->announcement->SetActive(false);
  const q::Rect canvas = CanvasRect("HUD");
  for (const char* window : {"HUD/TradingWindow", "HUD/TradingRequest"}) {
    SCOPED_TRACE(window);
    Object(window).SetActive(true);
    const q::Rect w = CanvasRect(window);
    EXPECT_GE(w.x, canvas.x);
    EXPECT_LE(w.x + w.w, canvas.x + canvas.w);
    for (const char* button :
         {"HUD/BagButton", "HUD/EquipmentButton", "HUD/MapButton", "HUD/MenuButton"})
      EXPECT_FALSE(Overlap(w, CanvasRect(button))) << button;
  }
  Object("HUD/TradingRequest").SetActive(false);
  Object("HUD/Bag").SetActive(true);
  engine.RunFrame();
  auto hits = events.Raycast(q::EventSystem::ScreenCenter(Object("HUD/Bag/BagGrid/Slot0")));
  ASSERT_FALSE(hits.empty());
  const q::GameObject* hit = hits.front().gameObject;
  while (hit && hit->name != "Bag") hit = hit->parent();
  EXPECT_NE(hit, nullptr) << "drawn over the bag: " << hits.front().gameObject->name;

  const q::Rect prompt = CanvasRect("Notices/TradingPrompt");
  for (const char* notice : {"Notices/TitleNotice", "Notices/StuckNotice", "Notices/SaveNotice"})
    EXPECT_FALSE(Overlap(prompt, CanvasRect(notice))) << notice;
}

// 16:9 and a phone's 19.5:9.
INSTANTIATE_TEST_SUITE_P(Screens, WorldLayout, ::testing::Values(1920, 2340));

}  // namespace
