// The UI ray cast and the pointer events: presses, releases, clicks, drags, bubbling.
#include "ui_test_support.hpp"

namespace q::testing {
namespace {

// The tests rely on {960, 540} being the middle of the screen, where panels placed with Center({0,
// 0}, ...) lie.
class EventsTest : public UiTest {
 protected:
  std::vector<std::string> HitNames(Vec2 p) {
    std::vector<std::string> names;
    for (const RaycastHit& h : events.Raycast(p)) names.push_back(h.gameObject->name);
    return names;
  }
};

// Records what the UI sends it, like the game's direction buttons.
class Recorder : public Component, public PointerHandler {
 public:
  // Not owned. The handlers use it unchecked, so it must be set before the first event and the
  // vector must outlive the component.
  std::vector<std::string>* log = nullptr;
  Q_CLONEABLE(Recorder)
  void OnPointerDown(const PointerEvent&) override { log->push_back(gameObject().name + " down"); }
  void OnPointerUp(const PointerEvent&) override { log->push_back(gameObject().name + " up"); }
  void OnPointerClick(const PointerEvent&) override {
    log->push_back(gameObject().name + " click");
  }
  // Logs the horizontal movement as a whole number: from x 960 to 990 it writes "drag 30".
  bool OnPointerDrag(const PointerEvent& e) override {
    log->push_back(gameObject().name + " drag " + std::to_string(static_cast<int>(e.delta.x)));
    return true;
  }
};

using Names = std::vector<std::string>;

// The higher sortingOrder comes first, and at equal order the later canvas. Inside a canvas a
// child lies above its parent and a later sibling above an earlier one with all its children,
// hence "b" before "a-child".
TEST_F(EventsTest, RaycastListsHitsTopmostFirst) {
  GameObject& low = ui::MakeCanvas("low", 0);
  GameObject& high = ui::MakeCanvas("high", 5);
  GameObject& later = ui::MakeCanvas("later", 0);  // same order as "low", later in the scene
  ui::MakePanel(low, "back", ui::Place::Fill());
  Image& a = ui::MakePanel(low, "a", ui::Place::Center({0, 0}, {400, 400}));
  ui::MakePanel(a.gameObject(), "a-child", ui::Place::Center({0, 0}, {100, 100}));
  ui::MakePanel(low, "b", ui::Place::Center({0, 0}, {200, 200}));
  ui::MakePanel(high, "top", ui::Place::Center({0, 0}, {50, 50}));
  ui::MakePanel(later, "mid", ui::Place::Center({0, 0}, {80, 80}));

  EXPECT_EQ(HitNames({960, 540}), (Names{"top", "mid", "b", "a-child", "a", "back"}));
  // 150 px right of the middle only "a", which reaches 200 px, and the full-screen "back" are
  // still under the pointer.
  EXPECT_EQ(HitNames({960 + 150, 540}), (Names{"a", "back"}));
  EXPECT_EQ(HitNames({5, 5}), (Names{"back"}));

  // No frame runs before the next ray cast, so the new order has to count at once.
  high.GetComponent<Canvas>()->sortingOrder = -1;
  EXPECT_EQ(HitNames({960, 540}), (Names{"mid", "b", "a-child", "a", "back", "top"}));
}

TEST_F(EventsTest, RaycastSkipsWhatCannotBeHit) {
  GameObject& root = ui::MakeCanvas("UI");
  ui::MakePanel(root, "base", ui::Place::Fill());
  Image& passThrough = ui::MakePanel(root, "knob", ui::Place::Center({0, 0}, {300, 300}));
  Image& hidden = ui::MakePanel(root, "hidden", ui::Place::Center({0, 0}, {300, 300}));
  Image& disabled = ui::MakePanel(root, "disabled", ui::Place::Center({0, 0}, {300, 300}));
  // Stays active itself; it must drop out because its parent is inactive, and come back along with
  // it.
  Image& underHidden = ui::MakePanel(hidden.gameObject(), "under-hidden", ui::Place::Fill());
  (void)underHidden;
  ui::MakeText(root, "label", ui::Place::Center({0, 0}, {300, 300}), "文字");  // not a target

  passThrough.raycastTarget = false;
  hidden.gameObject().SetActive(false);
  disabled.SetEnabled(false);
  EXPECT_EQ(HitNames({960, 540}), (Names{"base"}));

  disabled.SetEnabled(true);
  hidden.gameObject().SetActive(true);
  // The knob is still missing since raycastTarget stays false, and the label is not a target in
  // the first place.
  EXPECT_EQ(HitNames({960, 540}), (Names{"disabled", "under-hidden", "hidden", "base"}));

  root.GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_TRUE(HitNames({960, 540}).empty());
  EXPECT_FALSE(events.IsPointerOverUI({960, 540}));
}

// The mask reaches 100 px from the middle and "wide" 500 px. A point 300 px out is therefore on
// the child but outside the mask, and hits nothing.
TEST_F(EventsTest, MasksHideChildrenOutsideThem) {
  GameObject& root = ui::MakeCanvas("UI");
  Image& view = ui::MakePanel(root, "view", ui::Place::Center({0, 0}, {200, 200}));
  view.gameObject().AddComponent<RectMask>();
  ui::MakePanel(view.gameObject(), "wide", ui::Place::Center({0, 0}, {1000, 50}));
  EXPECT_EQ(HitNames({960 + 50, 540}), (Names{"wide", "view"}));
  EXPECT_TRUE(HitNames({960 + 300, 540}).empty()) << "outside the mask";
}

TEST_F(EventsTest, PressGoesToTheNearestHandlerAndReleaseToTheSameObject) {
  std::vector<std::string> log;
  GameObject& root = ui::MakeCanvas("UI");
  Image& button = ui::MakePanel(root, "上键", ui::Place::Center({0, 0}, {200, 200}));
  button.gameObject().AddComponent<Recorder>().log = &log;
  ui::MakePanel(button.gameObject(), "icon", ui::Place::Center({0, 0}, {50, 50}));
  Image& other = ui::MakePanel(root, "左键", ui::Place::Center({400, 0}, {200, 200}));
  other.gameObject().AddComponent<Recorder>().log = &log;

  Press({960, 540});  // on the icon, which has no handler
  EXPECT_EQ(log, (Names{"上键 down"}));
  // The press is held by the object whose handler took it, not by the icon under the pointer.
  EXPECT_EQ(events.pressTarget(), &button.gameObject());
  Frame([](InputState& in) { in.pointer = {990, 540}; });
  EXPECT_EQ(log.back(), "上键 drag 30");
  // The release is still sent to the pressed button, although the pointer is now over another. The
  // click is dropped because the pointer has left the button, and the other button hears nothing.
  Release({1360, 540});  // over the other button
  EXPECT_EQ(log, (Names{"上键 down", "上键 drag 30", "上键 up"})) << "no click, no up elsewhere";

  log.clear();
  Tap({1360, 540});
  EXPECT_EQ(log, (Names{"左键 down", "左键 up", "左键 click"}));
}

TEST_F(EventsTest, ButtonClicksOnlyWhenPressedAndReleasedOnIt) {
  GameObject& root = ui::MakeCanvas("UI");
  int clicks = 0;
  Button& b = ui::MakeButton(root, "登录", ui::Place::Center({0, 0}, {300, 100}), "登录",
                             [&] { ++clicks; });
  // The button covers x 810 to 1110 and y 490 to 590. The move by {100, 30} in the last case
  // therefore stays on it, while {100, 100} is well outside.
  Vec2 on = Center(b.gameObject()), off{100, 100};
  struct Case {
    const char* what;
    Vec2 down, up;
    int clicks;
  };
  const Case cases[] = {
      {"down and up on it", on, on, 1},
      {"down on it, up outside", on, off, 0},
      {"down outside, up on it", off, on, 0},
      {"down and up on it, moved inside", on, on + Vec2{100, 30}, 1},
  };
  for (const Case& c : cases) {
    clicks = 0;
    Press(c.down);
    // Moves the pointer in a frame of its own while the button is held, so the release does not
    // also have to bring the movement.
    Frame([&](InputState& in) { in.pointer = c.up; });
    Release(c.up);
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }

  clicks = 0;
  Frame([&](InputState& in) {
    in.PressPointer(on);
    in.ReleasePointer(on);
  });
  EXPECT_EQ(clicks, 1) << "pressed and released within one frame";

  clicks = 0;
  b.interactable = false;
  Tap(on);
  EXPECT_EQ(clicks, 0) << "not interactable";
  // Restored so that the next check fails to click for one reason alone, the hidden object.
  b.interactable = true;
  b.gameObject().SetActive(false);
  Tap(on);
  EXPECT_EQ(clicks, 0) << "hidden";
}

// The result of Click tells whether the press could reach the object: true for the button and for
// its label, false once something lies on top or the object is inactive.
TEST_F(EventsTest, ClickHelperGoesThroughTheRaycast) {
  GameObject& root = ui::MakeCanvas("UI");
  int clicks = 0;
  Button& b = ui::MakeButton(root, "确定", ui::Place::Center({0, 0}, {300, 100}), "确定",
                             [&] { ++clicks; });
  GameObject* label = b.gameObject().FindChild("Text");
  EXPECT_TRUE(events.Click(b.gameObject()));
  EXPECT_TRUE(events.Click(*label)) << "the label's press goes to its button";
  EXPECT_EQ(clicks, 2);

  // Added after the button and filling the canvas, so the ray cast meets it first. With
  // raycastTarget off it is passed over and the button can be clicked again.
  Image& cover = ui::MakePanel(root, "遮罩", ui::Place::Fill());
  EXPECT_FALSE(events.Click(b.gameObject()));
  EXPECT_EQ(clicks, 2) << "a covered button is not clicked";
  cover.raycastTarget = false;
  EXPECT_TRUE(events.Click(b.gameObject()));
  EXPECT_EQ(clicks, 3);
  b.gameObject().SetActive(false);
  EXPECT_FALSE(events.Click(b.gameObject()));
}

TEST_F(EventsTest, HandlerRemovedDuringPressGetsNoRelease) {
  std::vector<std::string> log;
  GameObject& root = ui::MakeCanvas("UI");
  Image& panel = ui::MakePanel(root, "panel", ui::Place::Center({0, 0}, {200, 200}));
  panel.gameObject().AddComponent<Recorder>().log = &log;
  Press({960, 540});
  engine.Destroy(panel.gameObject());
  // Lets a frame pass between the destruction and the release, so the release arrives when the
  // pressed object is gone. The press target must then be null, not a pointer to the destroyed
  // object.
  Frame();
  Release({960, 540});
  EXPECT_EQ(log, (Names{"panel down"}));
  EXPECT_EQ(events.pressTarget(), nullptr);
}

}  // namespace
}  // namespace q::testing
