// The floating joystick and the four direction buttons.
#include <algorithm>
#include <string>

#include "world/controls/moving_button.hpp"
#include "world/controls/moving_circle.hpp"
#include "world_test_support.hpp"

namespace q::testing {
namespace {

using ui::Place;

// A point clear of the HUD button, where a press may start the joystick.
constexpr Vec2 kOpenWorld{900, 500};

// A HUD with one ordinary button and the joystick laid over the whole canvas. The base is shown
// only while a finger steers, so baseShown tells whether the joystick is active. Members are built
// in the order they are declared, and each UI object needs its parent above it.
struct JoystickTest : EngineTest {
  GameObject& hud = ui::MakeCanvas("HUD");
  Button& bagButton =
      ui::MakeButton(hud, "背包", Place::At({1, 0}, {-100, 100}, {150, 150}), "背包");
  GameObject& joystick = ui::MakeObject(hud, "摇杆", Place::Fill());
  // Made as ray-cast targets on purpose: the joystick must take them out of the ray cast.
  Image& base = ui::MakeImage(joystick, "底座", Place::Center({}, {240, 240}));
  // A child of the base, so its local position is the offset from the base's centre that knobAt
  // reads.
  Image& knob = ui::MakeImage(base.gameObject(), "摇杆头", Place::Center({}, {100, 100}));
  MovingCircle& circle = joystick.AddComponent<MovingCircle>();

  JoystickTest() {
    circle.smallCircle = knob;
    base.gameObject().SetActive(false);
  }
  bool baseShown() const { return base.gameObject().activeSelf(); }
  Vec3 knobAt() const { return knob.transform().localPosition(); }
};

// The press only fixes the centre. A direction needs a drag away from it, so the player does not
// move yet.
TEST_F(JoystickTest, PressInTheOpenWorldShowsTheBaseUnderTheFingerWithoutDirection) {
  Press(kOpenWorld);
  EXPECT_EQ(MovingCircle::instance, &circle);
  EXPECT_TRUE(baseShown());
  EXPECT_FALSE(circle.isMouseButtonUp);
  EXPECT_EQ(circle.direction, Vec2(0, 0));
  Vec2 c = Center(base.gameObject());
  EXPECT_NEAR(c.x, kOpenWorld.x, 1e-3);
  EXPECT_NEAR(c.y, kOpenWorld.y, 1e-3);
}

// The knob follows the finger up to 100 from the centre, while the direction has length 1 however
// short the drag is.
TEST_F(JoystickTest, DragGivesAUnitDirectionAndTheKnobStopsAtHundred) {
  struct Case {
    Vec2 drag;
    Vec3 knob;
    Vec2 direction;
  };
  // The drag (-300, -400) is 500 long: the direction is (-0.6, -0.8), and the knob stops at 100
  // times that, (-60, -80). The drag (-30, 40) is only 50 long, so the knob goes all the way with
  // it.
  const Case cases[] = {
      {{40, 0}, {40, 0, 0}, {1, 0}},
      {{300, 0}, {100, 0, 0}, {1, 0}},
      {{0, -100}, {0, -100, 0}, {0, -1}},
      {{-30, 40}, {-30, 40, 0}, {-0.6f, 0.8f}},
      {{-300, -400}, {-60, -80, 0}, {-0.6f, -0.8f}},
  };
  for (const auto& c : cases) {
    Press(kOpenWorld);
    DragTo(kOpenWorld + c.drag);
    EXPECT_NEAR(knobAt().x, c.knob.x, 1e-3) << c.drag.x << "," << c.drag.y;
    EXPECT_NEAR(knobAt().y, c.knob.y, 1e-3) << c.drag.x << "," << c.drag.y;
    EXPECT_EQ(knobAt().z, 0);
    EXPECT_NEAR(circle.direction.x, c.direction.x, 1e-6);
    EXPECT_NEAR(circle.direction.y, c.direction.y, 1e-6);
    EXPECT_TRUE(baseShown()) << "the joystick's own images must not release it";
    EXPECT_FALSE(circle.isMouseButtonUp);
    // The release brings the knob back to the centre and hides the base, so the next case starts
    // afresh.
    Release(kOpenWorld + c.drag);
    EXPECT_TRUE(circle.isMouseButtonUp);
    EXPECT_FALSE(baseShown());
    EXPECT_EQ(knobAt(), Vec3(0, 0, 0));
  }
}

// Whoever moves the player must read isMouseButtonUp to know that the finger is gone; a direction
// other than zero does not mean a held joystick.
TEST_F(JoystickTest, ReleaseKeepsTheDirectionForTheGlide) {
  Press(kOpenWorld);
  DragTo(kOpenWorld + Vec2{0, 50});
  Release(kOpenWorld + Vec2{0, 50});
  EXPECT_EQ(circle.direction, Vec2(0, 1));
  EXPECT_TRUE(circle.isMouseButtonUp);
}

TEST_F(JoystickTest, PressAndReleaseWithoutMovingLeavesNoDirection) {
  circle.direction = {0.5f, 0.5f};  // what is left of an earlier glide
  Press(kOpenWorld);
  Frame();  // held, not moved
  // The press wiped the old direction. Otherwise a finger held still would go on steering the
  // earlier way.
  EXPECT_EQ(circle.direction, Vec2(0, 0));
  Release(kOpenWorld);
  EXPECT_EQ(circle.direction, Vec2(0, 0));
  EXPECT_TRUE(circle.isMouseButtonUp);
  EXPECT_FALSE(baseShown());
}

// A press that begins on the HUD belongs to the HUD for its whole length: dragging does not start
// the joystick later, and the button still gets its click.
TEST_F(JoystickTest, PressOnAHudButtonDoesNotStartTheJoystick) {
  int clicks = 0;
  bagButton.onClick.AddListener([&] { ++clicks; });
  Vec2 onButton = Center(bagButton.gameObject());
  Press(onButton);
  EXPECT_FALSE(baseShown());
  EXPECT_TRUE(circle.isMouseButtonUp);
  // Ten to the side is still on the button, whose edge is 75 from its centre.
  DragTo(onButton + Vec2{10, 0});
  EXPECT_FALSE(baseShown());
  EXPECT_EQ(circle.direction, Vec2(0, 0));
  Release(onButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(baseShown());
}

// Unlike a press that begins on the HUD, this one starts as steering and ends as soon as the
// finger reaches the button, without waiting for it to lift.
TEST_F(JoystickTest, DragOntoTheHudReleasesInThatFrameAndKeepsTheDirection) {
  Vec2 onButton = Center(bagButton.gameObject());
  Vec2 start = onButton - Vec2{400, 0};
  Press(start);
  // Halfway, 200 short of the button's centre and so 125 short of its edge: the joystick is still
  // held.
  DragTo(start + Vec2{200, 0});
  ASSERT_TRUE(baseShown());
  DragTo(onButton);
  EXPECT_TRUE(circle.isMouseButtonUp);
  EXPECT_FALSE(baseShown());
  EXPECT_EQ(circle.direction, Vec2(1, 0));
}

TEST_F(JoystickTest, TapWithinOneFrameEndsReleased) {
  // A glide is under way when a tap comes down and up between two frames: the joystick must
  // end released, or the glide would stop decaying and the player walk on by itself.
  Press(kOpenWorld);
  DragTo(kOpenWorld + Vec2{60, 0});
  Release(kOpenWorld + Vec2{60, 0});
  // Both events go into the same frame's input, so press and release are seen together and no held
  // frame lies between them.
  Frame([](InputState& in) {
    in.PressPointer(kOpenWorld);
    in.ReleasePointer(kOpenWorld);
  });
  EXPECT_TRUE(circle.isMouseButtonUp);
  EXPECT_FALSE(baseShown());
  EXPECT_EQ(knobAt(), Vec3(0, 0, 0));
}

// The buttons share one direction and one released flag, both kept in UIManager, so what one
// button writes replaces what another wrote.
struct DirectionButtonTest : EngineTest {
  GameObject& hud = ui::MakeCanvas("HUD");
  UIManager& manager = engine.CreateObject("UIManager").AddComponent<UIManager>();

  DirectionButtonTest() { manager.SetEnabled(false); }  // only its input fields are used here

  // The object's name is what decides the direction, so it has to be one of the four known names,
  // or deliberately none of them.
  MovingButton& Make(const std::string& name, Vec2 at) {
    Image& img = ui::MakeImage(hud, name, Place::At({0, 0}, at, {100, 100}));
    auto& b = img.gameObject().AddComponent<MovingButton>();
    b.btnImg = img;
    return b;
  }
  // Counts the lines that equal the whole text; a line that merely contains it does not count.
  int LinesLike(const std::string& line) const {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }
};

// Only the opacity differs: 200 of 255 while held, 120 of 255 when released.
constexpr Color kPressed{1, 1, 1, 200 / 255.f};
constexpr Color kReleased{1, 1, 1, 120 / 255.f};

TEST_F(DirectionButtonTest, EachNamedButtonSetsItsDirectionAndReleaseOnlyTheFlag) {
  struct Case {
    const char* name;
    Vec2 direction;
  };
  const Case cases[] = {{"上键", {0, 1}}, {"下键", {0, -1}}, {"左键", {-1, 0}}, {"右键", {1, 0}}};
  float x = 50;
  for (const auto& c : cases) {
    MovingButton& b = Make(c.name, {x, 50});
    x += 150;
    Vec2 at = Center(b.gameObject());
    // A leftover direction that fits none of the buttons shows that a press replaces the value
    // rather than adding to it.
    manager.direction = {0.3f, 0.3f};
    Press(at);  // through the UI's pointer handling
    EXPECT_EQ(manager.direction, c.direction) << c.name;
    EXPECT_FALSE(manager.isMovingBtnUp);
    EXPECT_EQ(b.btnImg->color, kPressed);
    Release(at);
    EXPECT_TRUE(manager.isMovingBtnUp);
    EXPECT_EQ(manager.direction, c.direction) << "the movement step decays it";
    EXPECT_EQ(b.btnImg->color, kReleased);
  }
  EXPECT_FLOAT_EQ(kPressed.a, 0.78431374f);
  EXPECT_FLOAT_EQ(kReleased.a, 0.47058824f);
}

// Calls the handlers directly to have two buttons down at once. The flag does not count fingers:
// letting go of one button marks the release although the other is still down and keeps its
// pressed colour.
TEST_F(DirectionButtonTest, LastPressedButtonDecidesAndEitherReleaseMarksReleased) {
  MovingButton& up = Make("上键", {50, 200});
  MovingButton& left = Make("左键", {50, 50});
  Frame();
  PointerEvent e;
  up.OnPointerDown(e);
  left.OnPointerDown(e);
  EXPECT_EQ(manager.direction, Vec2(-1, 0));
  EXPECT_FALSE(manager.isMovingBtnUp);
  up.OnPointerUp(e);
  EXPECT_TRUE(manager.isMovingBtnUp);
  EXPECT_EQ(up.btnImg->color, kReleased);
  EXPECT_EQ(left.btnImg->color, kPressed);
}

// The line is logged on the press only. The flag still changes, so the earlier direction, here
// (0.25, -0.5), stays in force as if its own button were held.
TEST_F(DirectionButtonTest, UnknownNameLogsAndChangesOnlyColourAndFlag) {
  const std::string line = "方向按键脚本没有找到对应的按键，请检查是否修改了按键的名字。";
  MovingButton& b = Make("跳跃键", {50, 50});
  manager.direction = {0.25f, -0.5f};
  Press(Center(b.gameObject()));
  EXPECT_EQ(LinesLike(line), 1);
  EXPECT_EQ(manager.direction, Vec2(0.25f, -0.5f));
  EXPECT_FALSE(manager.isMovingBtnUp);
  EXPECT_EQ(b.btnImg->color, kPressed);
  Release(Center(b.gameObject()));
  EXPECT_TRUE(manager.isMovingBtnUp);
  EXPECT_EQ(LinesLike(line), 1);
}

}  // namespace
}  // namespace q::testing
