// The HUD's window stack on a small canvas: windows that overlap at the screen's centre, each
// with a button there, tapped through the pointer as a player taps.
#include <map>
#include <string>
#include <vector>

#include "world/hud/window_stack.hpp"
#include "world_test_support.hpp"

namespace q::testing {
namespace {

struct WindowStackTest : EngineTest {
  GameObject& canvas = ui::MakeCanvas("HUD", 10);
  WindowStack& stack = canvas.AddComponent<WindowStack>();
  std::map<std::string, int> taps;
  std::map<std::string, GameObject*> windows;
  static constexpr Vec2 kShared{960, 540};

  WindowStackTest() {
    // A HUD button at the centre, built after the windows as the HUD's own buttons are.
    Window("A", {}, {-200, 0});
    Window("B", {}, {200, 0});
    Window("M", {.modal = true, .dim = 0.5f, .close = {}}, {0, 0});
    Window("E", {.overModal = true, .close = [this] { windows["E"]->SetActive(false); }}, {0, 0});
    ui::MakeButton(canvas, "HudButton", ui::Place::Center({0, 0}, {80, 80}), "",
                   [this] { ++taps["HudButton"]; });
    for (auto& [name, w] : windows) stack.Add(*w, options[name]);
    Frame();
  }

  std::map<std::string, StackOptions> options;
  void Window(const std::string& name, StackOptions o, Vec2 offset) {
    // 800 wide, 200 off the centre: the centre is shared, each has a part of its own.
    Image& panel = ui::MakePanel(canvas, name, ui::Place::Center(offset, {800, 400}));
    ui::MakeButton(panel.gameObject(), "Button", ui::Place::Center(offset * -1.f, {100, 100}), "",
                   [this, name] { ++taps[name]; });
    panel.gameObject().SetActive(false);
    windows[name] = &panel.gameObject();
    if (!o.close && !o.modal) o.close = [w = &panel.gameObject()] { w->SetActive(false); };
    options[name] = std::move(o);
  }

  void Tap(Vec2 at) {
    Press(at);
    Release(at);
  }
  // Which button a tap at the shared point reached ("" for none).
  std::string TapShared() {
    taps.clear();
    Tap(kShared);
    std::string reached;
    for (auto& [name, n] : taps)
      if (n > 0) reached += name;
    return reached;
  }
  void Open(const std::string& name) {
    windows[name]->SetActive(true);
    Frame();
  }
};

TEST_F(WindowStackTest, ATapAtASharedPointReachesTheWindowInFront) {
  struct Case {
    std::vector<std::string> steps;  // "open X", "close X", "tap X" (on X's own part)
    std::string reached;             // by a tap at the shared point afterwards
    std::string front;
  } cases[] = {
      {{}, "HudButton", ""},
      {{"open A"}, "A", "A"},
      {{"open A", "open B"}, "B", "B"},
      {{"open B", "open A"}, "A", "A"},
      // A tap on the part of the window behind brings it to the front.
      {{"open A", "open B", "tap A"}, "A", "A"},
      // Closing the front window gives the front to the one below.
      {{"open A", "open B", "close B"}, "A", "A"},
      {{"open A", "open M"}, "M", "M"},
      // A window opened under an open modal one goes below it.
      {{"open M", "open A"}, "M", "M"},
      {{"open M", "open A", "close M"}, "A", "A"},
      // The battle's outcome opens over the battle.
      {{"open M", "open E"}, "E", "E"},
      {{"open A", "open M", "open E", "close E"}, "M", "M"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& s : c.steps) trace += s + ", ";
    SCOPED_TRACE(trace);
    for (auto& [name, w] : windows) w->SetActive(false);
    Frame();
    for (const std::string& step : c.steps) {
      const std::string name = step.substr(step.find(' ') + 1);
      if (step.starts_with("open")) Open(name);
      if (step.starts_with("close")) {
        windows[name]->SetActive(false);
        Frame();
      }
      if (step.starts_with("tap")) {
        const Vec2 c = EventSystem::ScreenCenter(*windows[name]);
        Tap(c + (c - kShared) * 1.5f);
      }
    }
    EXPECT_EQ(TapShared(), c.reached);
    GameObject* front = stack.Front();
    EXPECT_EQ(front ? front->name : "", c.front);
  }
}

TEST_F(WindowStackTest, AModalWindowDimsAndBlocksEverythingBelowIt) {
  Open("A");
  Open("M");
  GameObject* dim = stack.dimLayer();
  ASSERT_NE(dim, nullptr);
  EXPECT_TRUE(dim->activeSelf());
  EXPECT_FLOAT_EQ(dim->GetComponent<Image>()->color.a, 0.5f);
  // A's own part, outside M: the dim layer takes the tap.
  taps.clear();
  Tap({460, 540});
  EXPECT_TRUE(taps.empty());
  EXPECT_EQ(stack.Front(), windows["M"]);
  // Drawn in that order too: A, the dim layer, M.
  auto index = [&](const GameObject* o) {
    const auto& c = canvas.children();
    for (std::size_t i = 0; i < c.size(); ++i)
      if (c[i].get() == o) return i;
    return c.size();
  };
  EXPECT_LT(index(windows["A"]), index(dim));
  EXPECT_LT(index(dim), index(windows["M"]));

  windows["M"]->SetActive(false);
  Frame();
  EXPECT_FALSE(dim->activeSelf());
  EXPECT_EQ(TapShared(), "A");
}

TEST_F(WindowStackTest, CloseFrontClosesThroughTheWindowsHandlerButNeverAQuestion) {
  EXPECT_FALSE(stack.CloseFront());  // none open
  Open("A");
  Open("B");
  EXPECT_TRUE(stack.CloseFront());
  EXPECT_FALSE(windows["B"]->activeSelf());
  EXPECT_EQ(stack.Front(), windows["A"]);
  Open("M");
  EXPECT_FALSE(stack.CloseFront());
  EXPECT_TRUE(windows["M"]->activeSelf());
  Open("E");
  EXPECT_TRUE(stack.CloseFront());
  EXPECT_EQ(stack.Front(), windows["M"]);
  EXPECT_EQ(stack.OpenWindows(), (std::vector<GameObject*>{windows["A"], windows["M"]}));
}

}  // namespace
}  // namespace q::testing
