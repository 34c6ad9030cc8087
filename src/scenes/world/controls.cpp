// The touch controls: the floating joystick and the four direction buttons.
#include "engine/ui/builder.hpp"
#include "scenes/content.hpp"
#include "scenes/world/windows.hpp"
#include "world/controls/moving_button.hpp"
#include "world/controls/moving_circle.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes::world {

using ui::Place;

// Builds both kinds of touch control under the canvas and shows the one the scene value picks. The
// UI manager receives both objects, including the hidden one, along with the chosen mode.
void BuildControls(const WindowContext& w) {
  UIManager& m = w.ui;
  GameObject& circleObj = ui::MakeObject(w.canvas, "MovingCircle", Place::Fill());
  MovingCircle& circle = circleObj.AddComponent<MovingCircle>();
  Image& base = ui::MakeImage(circleObj, "Base", Place::Center({0, 0}, {260, 260}),
                              Color{1, 1, 1, 0.85f}, Picture("ui/joystick_base.png"), false);
  Image& knob = ui::MakeImage(base.gameObject(), "Knob", Place::Center({0, 0}, {112, 112}),
                              Color{1, 1, 1, 1}, Picture("ui/joystick_knob.png"), false);
  circle.smallCircle = &knob;
  // The knob is a child of the base, so this hides both, while the full-screen parent with the
  // MovingCircle component keeps its own active state.
  base.gameObject().SetActive(false);

  GameObject& buttons =
      ui::MakeObject(w.canvas, "MovingButton", Place::At({0, 0}, {30, 30}, {480, 480}));
  struct Arrow {
    const char* name;
    const char* sprite;
    Vec2 at;
  };
  // Offsets are from the centre of the 480 square: an arrow 140 out and 150 wide reaches 140 + 75
  // = 215, inside the half-width of 240.
  for (Arrow a :
       {Arrow{"上键", "ui/arrow_up.png", {0, 140}}, Arrow{"下键", "ui/arrow_down.png", {0, -140}},
        Arrow{"左键", "ui/arrow_left.png", {-140, 0}},
        Arrow{"右键", "ui/arrow_right.png", {140, 0}}}) {
    Image& img = ui::MakeImage(buttons, a.name, Place::Center(a.at, {150, 150}),
                               Color{1, 1, 1, 120.f / 255.f}, Picture(a.sprite), true);
    img.gameObject().AddComponent<MovingButton>().btnImg = &img;
  }

  using Mode = UIManager::MovingMode;
  m.movingCircle = &circleObj;
  m.movingButton = &buttons;
  m.movingMode = static_cast<Mode>(Value<int>(w.values, "movingMode", 2));
  // Both lines test the same mode, so at most one control is active; a number that matches neither
  // mode leaves both hidden.
  circleObj.SetActive(m.movingMode == Mode::Joystick);
  buttons.SetActive(m.movingMode == Mode::DirectionButtons);
}

}  // namespace q::scenes::world
