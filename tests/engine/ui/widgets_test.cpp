// Colour blocks of buttons and sliders' values.
#include <cmath>

#include "ui_test_support.hpp"

namespace q::testing {
namespace {

void ExpectColor(Color got, Color want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 1e-4) << what;
  EXPECT_NEAR(got.g, want.g, 1e-4) << what;
  EXPECT_NEAR(got.b, want.b, 1e-4) << what;
  EXPECT_NEAR(got.a, want.a, 1e-4) << what;
}

class WidgetsTest : public UiTest {
 protected:
  WidgetsTest() {
    root = &ui::MakeCanvas("UI");
    button = &ui::MakeButton(*root, "按钮", ui::Place::Center({0, 0}, {300, 100}), "按钮");
    // In order: normal, highlighted, pressed, selected, disabled, then the multiplier and the fade
    // time. With a fade of 0 a new state shows its colour within the same frame.
    button->colors = {Color{1, 1, 1, 1},
                      Color{0.9f, 0.9f, 0.9f, 1},
                      Color{0.4f, 0.4f, 0.4f, 1},
                      Color{0.8f, 0.8f, 0.8f, 1},
                      Color{0.5f, 0.5f, 0.5f, 0.5f},
                      1,
                      0};
    Frame();
  }
  Color Tint() { return button->targetGraphic->tint(); }

  GameObject* root = nullptr;
  Button* button = nullptr;
};

TEST_F(WidgetsTest, ColourBlockFollowsTheButtonsState) {
  Vec2 on = Center(button->gameObject()), off{50, 50};
  ExpectColor(Tint(), {1, 1, 1, 1}, "normal");
  MoveTo(on);
  EXPECT_EQ(button->currentState(), Selectable::State::Highlighted);
  ExpectColor(Tint(), {0.9f, 0.9f, 0.9f, 1}, "highlighted");
  Press(on);
  EXPECT_EQ(button->currentState(), Selectable::State::Pressed);
  ExpectColor(Tint(), {0.4f, 0.4f, 0.4f, 1}, "pressed");
  // The press has already selected the button, so leaving it with the pointer held shows the
  // selected colour, not the normal one.
  Frame([&](InputState& in) { in.pointer = off; });
  ExpectColor(Tint(), {0.8f, 0.8f, 0.8f, 1}, "dragged off while held: selected, not pressed");
  // Back over the button before letting go, so that press and release make a click on it.
  Frame([&](InputState& in) { in.pointer = on; });
  Release(on);
  EXPECT_EQ(button->currentState(), Selectable::State::Selected);
  ExpectColor(Tint(), {0.8f, 0.8f, 0.8f, 1}, "selected after the click");
  // The tap both clears the selection and leaves the pointer off the button; otherwise the state
  // would be Selected or Highlighted.
  Tap(off);
  EXPECT_EQ(button->currentState(), Selectable::State::Normal);
  ExpectColor(Tint(), {1, 1, 1, 1}, "a press elsewhere deselects");
  button->interactable = false;
  Frame();
  ExpectColor(Tint(), {0.5f, 0.5f, 0.5f, 0.5f}, "disabled");
  Tap(on);
  EXPECT_EQ(button->currentState(), Selectable::State::Disabled) << "presses do not select it";
  EXPECT_EQ(events.selected(), nullptr);
}

TEST_F(WidgetsTest, ColourMultiplierScalesEveryState) {
  // The multiplier applies to alpha too and the product is not capped at 1: normal gives 1 × 2 =
  // 2, disabled 0.5 × 2 = 1.
  button->colors.colorMultiplier = 2;
  Frame();
  ExpectColor(Tint(), {2, 2, 2, 2}, "normal times two");
  button->interactable = false;
  Frame();
  ExpectColor(Tint(), {1, 1, 1, 1}, "disabled times two");
}

TEST_F(WidgetsTest, ColoursChangedAtRunTimeApplyAtOnce) {
  // As the sign-in scene does with the first area button: a new block, invisible when normal.
  const float c = 200.f / 255;
  button->colors = {Color{c, c, c, 0},
                    Color{c, c, c, 150.f / 255},
                    Color{c, c, c, 150.f / 255},
                    Color{c, c, c, 150.f / 255},
                    Color{c, c, c, 150.f / 255},
                    1,
                    0};
  Frame();
  ExpectColor(Tint(), {c, c, c, 0}, "new normal colour");
  EXPECT_TRUE(events.Click(button->gameObject())) << "a transparent button still takes presses";
  Frame();
  ExpectColor(Tint(), {c, c, c, 150.f / 255}, "selected");
}

TEST_F(WidgetsTest, ColourFadesOverTheFadeDuration) {
  button->colors.fadeDuration = 0.1f;  // six frames at 60 per second
  Vec2 on = Center(button->gameObject());
  // The frame of the press only starts the fade. Three of the six frames later the tint is 1 +
  // (0.4 - 1) × 0.5 = 0.7.
  Press(on);
  ExpectColor(Tint(), {1, 1, 1, 1}, "the fade starts from the current tint");
  Frames(3);
  ExpectColor(Tint(), {0.7f, 0.7f, 0.7f, 1}, "half way");
  Frames(3);
  ExpectColor(Tint(), {0.4f, 0.4f, 0.4f, 1}, "arrived");
  Frames(2);
  ExpectColor(Tint(), {0.4f, 0.4f, 0.4f, 1}, "stays");
  button->interactable = false;
  Frames(4);  // the frame of the change, then three
  // This fade starts from the pressed tint: 0.4 to 0.5 is 0.45 half way, and alpha 1 to 0.5 is
  // 0.75.
  ExpectColor(Tint(), {0.45f, 0.45f, 0.45f, 0.75f}, "half way to disabled");
}

TEST_F(WidgetsTest, SliderKeepsItsValueInRange) {
  Slider& s = ui::MakeSlider(*root, "条", ui::Place::Center({0, -300}, {400, 40}));
  std::vector<float> changes;
  s.onValueChanged.AddListener([&](float v) { changes.push_back(v); });
  struct Case {
    const char* what;
    float min, max;
    bool whole;
    float set, want, normalized;
  };
  // The last three cases have no ordinary answer. A backwards range holds the value at its
  // minimum, 10, an empty one gives a normalized value of 0 with no division by zero, and a value
  // that is not a number leaves the 5 set beforehand, which is 0.5 of 0 to 10.
  const Case cases[] = {
      {"inside", 0, 100, false, 42.5f, 42.5f, 0.425f},
      {"above", 0, 100, false, 250, 100, 1},
      {"below", 0, 100, false, -3, 0, 0},
      {"whole numbers round", 0, 10, true, 3.6f, 4, 0.4f},
      {"whole numbers clamp", 0, 10, true, 12.2f, 10, 1},
      {"range given backwards", 10, 0, false, 20, 10, 0},
      {"empty range", 5, 5, false, 7, 5, 0},
      {"not a number is ignored", 0, 10, false, std::nanf(""), 5, 0.5f},
  };
  for (const Case& c : cases) {
    // The range is opened wide before the value is set to 5, so that limits left by the previous
    // case cannot change the starting value.
    s.SetWholeNumbers(false);
    s.SetMinValue(-1000);
    s.SetMaxValue(1000);
    s.SetValue(5);
    s.SetMinValue(c.min);
    s.SetMaxValue(c.max);
    s.SetWholeNumbers(c.whole);
    s.SetValue(c.set);
    EXPECT_FLOAT_EQ(s.value(), c.want) << c.what;
    EXPECT_NEAR(s.normalizedValue(), c.normalized, 1e-6) << c.what;
    // The fill is drawn by its right anchor, which has to match the normalized value.
    EXPECT_NEAR(s.fillRect->anchorMax.x, c.normalized, 1e-6) << c.what;
  }

  s.SetMinValue(0);
  s.SetMaxValue(100);
  s.SetWholeNumbers(false);
  s.SetValue(80);
  // Drops the calls made by the cases and the setup, so that what follows is counted from zero.
  changes.clear();
  s.SetValue(80);
  EXPECT_TRUE(changes.empty()) << "no change, no call";
  s.SetMaxValue(50);
  EXPECT_EQ(changes, (std::vector<float>{50})) << "a smaller maximum pulls the value in";
  // The count stays at the one call made when the maximum fell from 80's reach to 50.
  s.SetValueWithoutNotify(10);
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(WidgetsTest, SliderFollowsThePointerWhenInteractable) {
  Slider& s =
      ui::MakeSlider(*root, "音量", ui::Place::Center({0, -300}, {400, 40}), 0, 20, 0, true, true);
  Rect r = s.gameObject().GetComponent<RectTransform>()->screenRect();
  float y = r.y + r.h / 2;
  // A press sets the value from its place along the width: 0.25 × 20 = 5, and the drag to 0.8
  // gives 16.
  Press({r.x + r.w * 0.25f, y});
  EXPECT_FLOAT_EQ(s.value(), 5);
  Frame([&](InputState& in) { in.pointer = {r.x + r.w * 0.8f, y}; });
  EXPECT_FLOAT_EQ(s.value(), 16);
  EXPECT_NEAR(s.handleRect->anchorMin.x, 0.8f, 1e-6);
  // The slider keeps following a held pointer outside its rectangle, and the value stops at the
  // maximum.
  Frame([&](InputState& in) { in.pointer = {r.x + r.w + 300, y}; });
  EXPECT_FLOAT_EQ(s.value(), 20) << "dragging past the end";
  Release({r.x + r.w + 300, y});

  s.SetWholeNumbers(true);
  // 0.33 × 20 = 6.6, which rounds to 7.
  Tap({r.x + r.w * 0.33f, y});
  EXPECT_FLOAT_EQ(s.value(), 7);

  s.interactable = false;
  // A press this near the left end would bring the value to 0 if it were taken.
  Tap({r.x + 1, y});
  EXPECT_FLOAT_EQ(s.value(), 7) << "not interactable";
}

}  // namespace
}  // namespace q::testing
