/*
 * Builds the settings window from code and connects it to a SettingsManager in both directions.
 * Controls call the manager's handlers, and the manager gets pointers to the texts and sliders it
 * has to update, which is why most labels start empty. The listeners capture the manager by
 * reference, so it must live as long as the window can be clicked. ConnectSettings is separate and
 * supplies the hooks for sound volume and for the scale limit.
 */
#include "scenes/settings_window.hpp"

#include <string>

#include "audio/sound_board.hpp"
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/ui_fit.hpp"
#include "settings/settings_manager.hpp"

namespace q::scenes {

namespace {
using ui::Place;
using namespace style;
using settings::KeyAction;
using settings::SettingsManager;

// Positions below count from the panel's top left corner, with y negative downwards. The second
// key column ends at 770 + 320 + 150 = 1240, which leaves 60 of the 1300 as margin.
constexpr Vec2 kSize{1300, 860};
constexpr float kLeft = 70;       // the left column's labels
constexpr float kControl = 290;   // its controls
constexpr float kKeysLeft = 770;  // the key table
constexpr float kRowTop = -190;
constexpr float kRowStep = 84;
constexpr float kKeyRowTop = -196;
constexpr float kKeyRowStep = 50;

Text& Label(GameObject& parent, const std::string& name, float x, float y, float w,
            const std::string& text, Color color = kGold, float size = 34,
            TextAnchor align = TextAnchor::MiddleLeft) {
  ui::TextOptions o;
  o.fontSize = size;
  o.color = color;
  o.alignment = align;
  return ui::MakeText(parent, name, Place::At({0, 1}, {x, y}, {w, 64}), text, o);
}

// The bar is 36 high beside a label of 64, so it starts 14 lower, half the difference, to sit on
// the label's middle line.
Slider& Volume(GameObject& parent, const std::string& name, float y) {
  Slider& s = ui::MakeSlider(parent, name, Place::At({0, 1}, {kControl, y - 14}, {340, 36}), 0, 100,
                             0, true, true, Color{1, 1, 1, 1});
  // Values move in whole steps from 0 to 100.
  s.SetWholeNumbers(true);
  if (auto* track = s.gameObject().GetComponent<Image>()) {
    track->sprite = Picture("ui/slider_track.png");
    track->type = Image::Type::Sliced;
    track->color = Color{1, 1, 1, 1};
  }
  // The fill and the handle are optional parts of a slider, so each is tested before it is styled.
  if (s.fillRect)
    if (auto* fill = s.fillRect->gameObject().GetComponent<Image>()) {
      fill->sprite = Picture("ui/slider_fill.png");
      fill->type = Image::Type::Sliced;
    }
  if (s.handleRect) {
    s.handleRect->sizeDelta = {44, 8};
    if (auto* knob = s.handleRect->gameObject().GetComponent<Image>())
      knob->sprite = Picture("ui/slider_knob.png");
  }
  return s;
}

// A button whose label the manager rewrites (a toggle's state, a key).
Text* Toggle(GameObject& parent, const std::string& name, const Place& place,
             std::function<void()> onClick, float size = 34) {
  Button& b = StyledButton(parent, name, place, "", std::move(onClick), ButtonKind::Dark, size);
  // The button is built with an empty text; the caller passes this label on to the manager, which
  // writes it.
  return ui::LabelOf(b);
}
}  // namespace

GameObject& BuildSettingsWindow(GameObject& canvas, SettingsManager& s) {
  Image& panel = LacquerPanel(canvas, "Settings", Place::Center({0, 0}, kSize));
  GameObject& p = panel.gameObject();
  Heading(p, "Header", Place::At({0.5f, 1}, {0, -62}, {700, 70}), "游戏设置");
  StyledButton(
      p, "Close", Place::At({1, 1}, {-40, -40}, {160, 80}), "关闭", [&s] { s.CloseSettings(); },
      ButtonKind::Dark, 34);

  // Sound.
  float y = kRowTop;
  Label(p, "MusicLabel", kLeft, y, 200, "音乐音量");
  Slider& music = Volume(p, "MusicVolume", y);
  // Added after the slider has taken its starting value of 0, so building the window does not
  // report a volume of 0 to the manager.
  music.onValueChanged.AddListener([&s](float v) { s.SetMusicVolume(v); });
  // The slider ends at 290 + 340 = 630, so the value starts at 650 and ends at 760, just before
  // the key table at 770.
  Text& musicValue = Label(p, "MusicValue", kControl + 360, y, 110, "", kLight);
  y -= kRowStep;
  Label(p, "EffectsLabel", kLeft, y, 200, "音效音量");
  Slider& effects = Volume(p, "EffectsVolume", y);
  effects.onValueChanged.AddListener([&s](float v) { s.SetEffectsVolume(v); });
  Text& effectsValue = Label(p, "EffectsValue", kControl + 360, y, 110, "", kLight);
  y -= kRowStep;
  Label(p, "MuteLabel", kLeft, y, 200, "静音");
  Text* mute = Toggle(p, "MuteButton", Place::At({0, 1}, {kControl, y + 6}, {300, 76}),
                      [&s] { s.ToggleMute(); });

  // Look and play.
  y -= kRowStep;
  Label(p, "ScaleLabel", kLeft, y, 200, "界面缩放");
  StyledButton(
      p, "ScaleDown", Place::At({0, 1}, {kControl, y + 6}, {84, 76}), "－", [&s] { s.ScaleDown(); },
      ButtonKind::Dark, 40);
  // Fits between the two buttons: minus ends at 374, the value runs from 378 to 636, and plus
  // starts at 640.
  Text& scaleValue =
      Label(p, "ScaleValue", kControl + 88, y, 258, "", kLight, 28, TextAnchor::MiddleCenter);
  StyledButton(
      p, "ScaleUp", Place::At({0, 1}, {kControl + 350, y + 6}, {84, 76}), "＋",
      [&s] { s.ScaleUp(); }, ButtonKind::Dark, 40);
  y -= kRowStep;
  Label(p, "MovingModeLabel", kLeft, y, 200, "移动方式");
  Text* mode = Toggle(p, "MovingModeButton", Place::At({0, 1}, {kControl, y + 6}, {300, 76}),
                      [&s] { s.ToggleMovingMode(); });
  y -= kRowStep;
  Label(p, "TitleLabel", kLeft, y, 200, "角色称号");
  Text* title = Toggle(p, "TitleButton", Place::At({0, 1}, {kControl, y + 6}, {300, 76}),
                       [&s] { s.ToggleTitle(); });
  // The extra 20 sets the reset button apart from the rows above. y is now -714, which puts the
  // hint below at -800 in a panel 860 high.
  y -= kRowStep + 20;
  StyledButton(
      p, "ResetKeys", Place::At({0, 1}, {kLeft, y + 6}, {360, 80}), "恢复默认按键",
      [&s] { s.ResetKeys(); }, ButtonKind::Jade, 34);
  ui::TextOptions hintOpt;
  hintOpt.fontSize = 28;
  hintOpt.color = Color::Bytes(230, 220, 200, 200);
  hintOpt.alignment = TextAnchor::MiddleLeft;
  Text& hint =
      ui::MakeText(p, "BindingHint", Place::At({0, 1}, {kLeft, y - 86}, {640, 50}), "", hintOpt);

  // The key table: two keys an action; Escape is fixed.
  Label(p, "KeysHeader", kKeysLeft, -130, 460, "键盘按键", kGold, 36, TextAnchor::MiddleLeft);
  // Fills the panel without insets, so the table's rows use the same coordinates as the left
  // column.
  GameObject& keys = ui::MakeObject(p, "Keys", Place::Fill());
  // Actions are made from their index, so the values of KeyAction must run from 0 without gaps up
  // to kActionCount.
  for (int a = 0; a < settings::kActionCount; ++a) {
    const auto action = static_cast<KeyAction>(a);
    const float ky = kKeyRowTop - kKeyRowStep * static_cast<float>(a);
    const std::string name(settings::ActionName(action));
    Label(keys, name + "Label", kKeysLeft, ky + 10, 150, std::string(settings::ActionLabel(action)),
          kLight, 30);
    for (int slot = 0; slot < settings::kKeysPerAction; ++slot) {
      // Action and slot are captured by value, giving each button its own pair. The same pair
      // indexes keyLabels below, so the label the manager rewrites belongs to the key being bound.
      // Slot 0 stands at x 930, slot 1 at 1090.
      Text* label = Toggle(
          keys, name + std::to_string(slot + 1),
          Place::At({0, 1}, {kKeysLeft + 160 + 160 * static_cast<float>(slot), ky}, {150, 46}),
          [&s, action, slot] { s.BeginBinding(action, slot); }, 24);
      s.keyLabels[static_cast<std::size_t>(a)][static_cast<std::size_t>(slot)] = label;
    }
  }
  // One row below the last action, so it moves down as actions are added. With twelve actions the
  // row is at -796 and its label ends at -850; a thirteenth would push it past the panel's 860.
  const float escY = kKeyRowTop - kKeyRowStep * settings::kActionCount;
  Label(keys, "EscapeLabel", kKeysLeft, escY + 10, 150, "关闭窗口", kLight, 30);
  Label(keys, "EscapeKey", kKeysLeft + 160, escY + 10, 310, "Esc（固定）",
        Color::Bytes(230, 220, 200, 200), 28, TextAnchor::MiddleCenter);

  // The window is hidden before the manager gets it, so it does not show until opened.
  p.SetActive(false);
  s.settingsUI = &p;
  s.musicSlider = &music;
  s.effectsSlider = &effects;
  s.musicValue = &musicValue;
  s.effectsValue = &effectsValue;
  s.muteLabel = mute;
  s.scaleValue = &scaleValue;
  s.movingModeLabel = mode;
  s.titleLabel = title;
  s.bindingHint = &hint;
  return p;
}

void ConnectSettings(SettingsManager& s, std::vector<Ref<GameObject>> canvases) {
  // The sound board is looked up at each call and not captured, so the hook follows whichever
  // board is current and does nothing when there is none.
  s.applyAudio = [](const settings::GameSettings& g) {
    if (audio::SoundBoard* board = audio::SoundBoard::current())
      board->SetVolumes(g.musicVolume, g.effectsVolume, g.mute);
  };
  // The hook owns its list of canvases, and the limit is worked out anew at each call.
  s.fitScale = [canvases = std::move(canvases)] { return FitScale(canvases); };
}

}  // namespace q::scenes
