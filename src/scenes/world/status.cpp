// The status window at the top left: face, level badge, name and experience bar.
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {

// Makes a display slider and dresses it with the HUD's frame and the given fill picture. Both
// images are looked up on what MakeSlider built, and a missing one is skipped, so the slider is
// returned either way.
Slider& Bar(GameObject& parent, const char* name, const Place& place, const char* fill) {
  Slider& s = ui::MakeSlider(parent, name, place, 0, 1, 0, false, false, Color{1, 1, 1, 1});
  if (auto* frame = s.gameObject().GetComponent<Image>()) {
    frame->sprite = Picture("hud/bar_frame.png");
    frame->type = Image::Type::Sliced;
    frame->color = Color{1, 1, 1, 1};
  }
  if (s.fillRect)
    if (auto* f = s.fillRect->gameObject().GetComponent<Image>()) {
      f->sprite = Picture(fill);
      f->type = Image::Type::Sliced;
    }
  return s;
}

}  // namespace

// Builds the window from the top left corner of the canvas and hands the manager the three parts
// that change during play: level, name and experience.
void BuildStatus(const WindowContext& w) {
  GameObject& status = ui::MakeObject(w.canvas, "Status", Place::At({0, 1}, {20, -20}, {640, 190}));
  ui::MakeImage(status, "Face", Place::At({0, 0.5f}, {31, 0}, {128, 128}), Color{1, 1, 1, 1},
                Picture("faces/player.png"), false);
  // Shares its centre with the face: 7 + 176/2 and 31 + 128/2 are both 95. Change the offset along
  // with the size, or the ring sits askew.
  ui::MakeImage(status, "Frame", Place::At({0, 0.5f}, {7, 0}, {176, 176}), Color{1, 1, 1, 1},
                Picture("hud/avatar_frame.png"), false);
  Image& badge = ui::MakeImage(status, "LevelBadge", Place::At({0, 0}, {130, 8}, {72, 72}),
                               Color{1, 1, 1, 1}, Picture("hud/level_badge.png"), false);
  ui::TextOptions lvl;
  lvl.fontSize = 34;
  lvl.color = kLight;
  lvl.bold = true;
  Text& level = ui::MakeText(badge.gameObject(), "LevelText", Place::Fill(), "1", lvl);
  ui::TextOptions nameOpt;
  nameOpt.fontSize = 40;
  nameOpt.color = kLight;
  nameOpt.bold = true;
  nameOpt.alignment = TextAnchor::MiddleLeft;
  // Stacked with the bar around the window's middle line: the name spans 2 to 62 above it, the bar
  // 13 to 47 below.
  Text& name =
      ui::MakeText(status, "PlayerName", Place::At({0, 0.5f}, {215, 32}, {420, 60}), "", nameOpt);
  Slider& exp =
      Bar(status, "ExpBar", Place::At({0, 0.5f}, {215, -30}, {400, 34}), "hud/bar_exp_fill.png");

  // The level is handed over as its object, the name as its Text component.
  w.ui.playerLevelText = &level.gameObject();
  w.ui.expSlider = &exp;
  w.ui.playerNameText = &name;
}

}  // namespace q::scenes::world
