// The real world scene's HUD at every screen shape the game supports, from 4:3 to 21:9: every
// window fits on the screen, every control of the HUD and of each window takes its own taps
// (nothing lies over it), the round buttons stay free while a window is open, and the timed
// notices read clear of the controls, of each other and of the open game menu.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "battle/battle_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/scenes.hpp"
#include "support/round_metrics.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/hud/window_stack.hpp"

namespace {

struct Screen {
  int width, height;
};

bool Overlap(const q::Rect& a, const q::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const q::Rect& inner, const q::Rect& outer) {
  constexpr float kSlack = 0.5f;
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.w <= outer.x + outer.w + kSlack &&
         inner.y + inner.h <= outer.y + outer.h + kSlack;
}

bool TakesTaps(const q::GameObject& obj) {
  bool handler = false, target = false;
  for (const auto& c : obj.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (dynamic_cast<q::PointerHandler*>(c.get())) handler = true;
    if (auto* g = dynamic_cast<q::Graphic*>(c.get()); g && g->raycastTarget) target = true;
  }
  return handler && target;
}

// The controls at or below `obj` that are shown: objects with a pointer handler that the ray
// cast can hit.
void Controls(q::GameObject& obj, std::vector<q::GameObject*>& out) {
  if (!obj.activeInHierarchy()) return;
  if (TakesTaps(obj)) out.push_back(&obj);
  for (const auto& c : obj.children()) Controls(*c, out);
}

// Every shown picture at or below `obj`.
void Pictures(q::GameObject& obj, std::vector<q::GameObject*>& out) {
  if (!obj.activeInHierarchy()) return;
  if (auto* img = obj.GetComponent<q::Image>(); img && img->isActiveAndEnabled())
    out.push_back(&obj);
  for (const auto& c : obj.children()) Pictures(*c, out);
}

struct WorldLayout : ::testing::TestWithParam<Screen> {
  q::testing::RoundMetrics metrics;
  q::Engine engine{{.fixedStep = 1.0 / 60}};
  q::EventSystem events{engine};
  q::UIManager* ui = nullptr;
  q::WindowStack* stack = nullptr;

  std::filesystem::path data;

  WorldLayout() {
    q::Text::SetMetrics(&metrics);
    engine.input().screenWidth = GetParam().width;
    engine.input().screenHeight = GetParam().height;
    q::scenes::RegisterScenes(engine);
    engine.LoadSceneNow(1);
    // The game's save goes to a folder of the test's own, never to the player's data.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quendrith-layout-XXXXXX").string();
    if (::mkdtemp(pattern.data())) data = pattern;
    q::GameSLManager::instance->dataDirectory = data;
    engine.RunFrame();
    ui = q::UIManager::instance;
    stack = Object("HUD").GetComponent<q::WindowStack>();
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
  q::Rect CanvasRect(const std::string& path) { return CanvasRect(Object(path)); }
  static q::Rect CanvasRect(const q::GameObject& o) { return q::ui::FrameOf(o).CanvasRect(); }
  void Show(const std::string& path) {
    for (q::GameObject* o = &Object(path); o && o->name != "HUD"; o = o->parent())
      o->SetActive(true);
  }
  void CloseAll() {
    for (q::GameObject* w : stack->OpenWindows()) w->SetActive(false);
    engine.RunFrame();
  }

  // The control's own taps: at its centre and halfway to each corner, the ray cast's topmost
  // hit leads to it. Returns what took the tap instead, or "".
  std::string Covering(q::GameObject& control) {
    const q::Rect r = q::ui::CanvasToScreen(CanvasRect(control), q::ui::ScreenScaleOf(control));
    const q::Vec2 c = r.Center();
    for (q::Vec2 d : {q::Vec2{0, 0}, q::Vec2{-0.25f, -0.25f}, q::Vec2{0.25f, -0.25f},
                      q::Vec2{-0.25f, 0.25f}, q::Vec2{0.25f, 0.25f}}) {
      const q::Vec2 p{c.x + d.x * r.w, c.y + d.y * r.h};
      auto hits = events.Raycast(p);
      q::GameObject* target =
          hits.empty() ? nullptr : q::ui::PressTargetOf(hits.front().gameObject);
      if (target != &control) return hits.empty() ? "(nothing)" : hits.front().gameObject->name;
    }
    return "";
  }
  void ExpectEveryControlTakesItsTaps(q::GameObject& root) {
    std::vector<q::GameObject*> controls;
    Controls(root, controls);
    EXPECT_FALSE(controls.empty());
    for (q::GameObject* c : controls) EXPECT_EQ(Covering(*c), "") << "over " << c->name;
  }
  void ExpectInsideTheScreen(q::GameObject& root) {
    const q::Rect canvas = CanvasRect("HUD");
    std::vector<q::GameObject*> pictures;
    Pictures(root, pictures);
    for (q::GameObject* p : pictures) EXPECT_TRUE(Inside(CanvasRect(*p), canvas)) << p->name;
  }
};

// The HUD as a player first sees it, with a talk button, the trade button and chat lines shown.
TEST_P(WorldLayout, EveryControlOfTheHudTakesItsOwnTaps) {
  ASSERT_NE(stack, nullptr);
  CloseAll();
  ui->smallChannel->text = "[系]欢迎来到青石镇，少侠。";
  for (const char* path : {"HUD/TradingButton", "HUD/ChatSummary/SmallChannelText"}) Show(path);
  q::GameObject& talks = Object("HUD/TalkButtons");
  ASSERT_FALSE(talks.children().empty());
  talks.children().front()->SetActive(true);
  for (bool joystick : {false, true}) {
    SCOPED_TRACE(joystick ? "joystick" : "direction buttons");
    ui->movingCircle->SetActive(joystick);
    ui->movingButton->SetActive(!joystick);
    engine.RunFrame();
    ExpectEveryControlTakesItsTaps(Object("HUD"));
    ExpectInsideTheScreen(Object("HUD"));
  }
}

// Each window alone, with the parts it shows only at times (descriptions, buttons that come
// with a click, marks) shown too: it fits on the screen and each of its controls takes its
// taps. The plain windows leave the HUD's round buttons free, so those open and close them.
TEST_P(WorldLayout, EveryWindowFitsAndEachOfItsControlsTakesItsTaps) {
  struct Case {
    const char* window;
    std::vector<const char*> parts;
    bool leavesRoundButtons;
  } cases[] = {
      {"HUD/Bag",
       {"Description/UseButton", "Description/EnhanceButton", "Description/AddToTradingButton",
        "GotRewards"},
       true},
      {"HUD/EquipmentWindow", {"Description"}, true},
      {"HUD/EnhanceWindow", {"Prompt"}, true},
      {"HUD/Shop", {"Description/BuyButton", "PurchasePrompt"}, true},
      {"HUD/TradingWindow",
       {"Description", "ConfirmButton", "OwnLockMark", "TargetLockMark"},
       true},
      {"HUD/TradingRequest", {}, true},
      {"HUD/ChatWindow", {}, true},
      {"HUD/FeedPanel", {}, true},
      {"HUD/SystemMenu", {}, true},
      // In the middle, so that the player's UI scale may grow as far as the screen allows; it
      // lies over the round buttons while it is open.
      {"HUD/Settings", {}, false},
      {"HUD/DialogUI", {"BuyButton", "SellButton", "RepairButton", "ContinueMark"}, true},
      {"HUD/ConfirmDungeonWindow", {}, false},
      {"HUD/SellConfirm", {}, false},
      {"HUD/PurchaseConfirm", {}, false},
      {"HUD/Announcement", {}, false},
      {"HUD/ExitPanel", {}, false},
      {"HUD/BattleUI", {"Panel/BattleButton"}, false},
      {"HUD/EndBattleUI", {}, true},
  };
  const char* roundButtons[] = {"HUD/BagButton", "HUD/EquipmentButton", "HUD/MapButton",
                                "HUD/MenuButton"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    CloseAll();
    q::GameObject& window = Object(c.window);
    // Shown without a battle to show, the battle window would end it and close.
    if (auto* battle = window.GetComponent<q::BattleSystem>()) battle->SetEnabled(false);
    for (const char* part : c.parts) Show(std::string(c.window) + "/" + part);
    window.SetActive(true);
    engine.RunFrame();
    ASSERT_EQ(stack->Front(), &window);
    ExpectInsideTheScreen(window);
    ExpectEveryControlTakesItsTaps(window);
    if (c.leavesRoundButtons) {
      for (const char* button : roundButtons) EXPECT_EQ(Covering(Object(button)), "") << button;
    }
  }
}

// The menu open; its title button, stuck recovery (with the loading bar) and the chest button
// pressed together: each notice reads above everything.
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

// The short notices in the top band keep clear of each other, of the open menu, of the status
// and of every control of the HUD.
TEST_P(WorldLayout, ShortNoticesKeepClearOfTheMenuTheStatusAndTheControls) {
  CloseAll();
  const q::Rect canvas = CanvasRect("Notices");
  // The save notice takes the stuck notice's place, the game's notice the title notice's: those
  // pairs never show together.
  const std::vector<const char*> notices = {"Notices/TitleNotice", "Notices/StuckNotice",
                                            "Notices/TradingPrompt", "Notices/SaveNotice",
                                            "Notices/Notice"};
  std::vector<q::GameObject*> controls;
  Controls(Object("HUD"), controls);
  std::vector<q::Rect> clear = {CanvasRect("HUD/SystemMenu"), CanvasRect("HUD/Status/ExpBar"),
                                CanvasRect("HUD/Status/PlayerName"), CanvasRect("HUD/Status/Frame"),
                                CanvasRect("HUD/DungeonCountDown")};
  for (q::GameObject* c : controls) clear.push_back(CanvasRect(*c));
  for (std::size_t i = 0; i < notices.size(); ++i) {
    SCOPED_TRACE(notices[i]);
    const q::Rect r = CanvasRect(notices[i]);
    EXPECT_TRUE(Inside(r, canvas));
    for (const q::Rect& other : clear) EXPECT_FALSE(Overlap(r, other));
    for (std::size_t j = i + 1; j < notices.size(); ++j)
      if ((std::string(notices[j]) != "Notices/SaveNotice" || i != 1) &&
          (std::string(notices[j]) != "Notices/Notice" || i != 0)) {
        EXPECT_FALSE(Overlap(r, CanvasRect(notices[j]))) << notices[j];
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, WorldLayout,
                         ::testing::Values(Screen{960, 720}, Screen{1024, 768}, Screen{1280, 720},
                                           Screen{1560, 720}, Screen{2400, 1080},
                                           Screen{2560, 1440}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
