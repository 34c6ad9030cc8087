/*
 * Keeps one GameSettings value in step with the preference file, the running scene and the
 * settings window. The window's handlers alter the value and then call Changed, which marks it
 * unsaved, passes it to the audio hook and redraws the window; Update later writes it to the file.
 * Update also polls the scene's moving mode and title for changes made elsewhere, and finishes a
 * key capture started by BeginBinding. The scene's hooks and the window's widgets are optional,
 * and each is tested before use.
 */
#include "settings/settings_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"

namespace q::settings {

SettingsManager* SettingsManager::instance = nullptr;

namespace {
// A slider dragged changes the setting every frame; the file is written at most this often.
constexpr double kSaveInterval = 0.25;
constexpr float kScaleStep = 0.1f;

std::string Percent(float fraction) {
  return std::to_string(static_cast<int>(std::lround(fraction * 100))) + "%";
}
}  // namespace

void SettingsManager::Awake() {
  instance = this;
  settings = LoadSettings();
  ApplyScale();
}

// The current mode and title are recorded before the first Update, so the scene's initial values
// are not mistaken for a choice of the player and stored.
void SettingsManager::Start() {
  if (applyAudio) applyAudio(settings);
  if (movingModeNow) seenMovingMode_ = movingModeNow();
  if (titleNow) seenTitle_ = titleNow();
  Refresh();
}

void SettingsManager::Update() {
  // The game menu's own switches change the same things: the settings follow them.
  if (movingModeNow) {
    int now = movingModeNow();
    // Only a difference from an earlier reading counts, and only a valid mode is kept; the reading
    // itself is renewed every frame.
    if (seenMovingMode_ && *seenMovingMode_ != now && (now == 1 || now == 2)) {
      settings.movingMode = now;
      Changed();
    }
    seenMovingMode_ = now;
  }
  if (titleNow) {
    std::string now = titleNow();
    if (seenTitle_ && *seenTitle_ != now && (now == "level" || now == "money")) {
      settings.titleStats = now;
      Changed();
    }
    seenTitle_ = now;
  }
  if (capture_) {
    const InputState& in = Engine::Current().input();
    // Keys are tried in enum order, so if several go down in one frame, the first usable one wins.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
      Key key = static_cast<Key>(k);
      if (!in.GetKeyDown(key)) continue;
      // A key that cannot be bound is passed over and the wait goes on; Escape gets through
      // because it ends the wait without binding.
      if (key != Key::Escape && !Bindable(key)) continue;
      if (key != Key::Escape) settings.keys.Bind(capture_->first, capture_->second, key);
      capture_.reset();
      // Remembering the frame keeps TakesKeys true until the frame ends, so the key just bound
      // does not also trigger its action.
      capturedFrame_ = Engine::Current().frameCount();
      Changed();
      break;
    }
  }
  // Repeated every frame because the limit from fitScale can change while the setting stays the
  // same.
  ApplyScale();
  // After a write at 10.00 s, the next comes at 10.25 s at the earliest. The flag stays set
  // meanwhile, so the last value of a drag is still written.
  if (unsaved_ && Time::time() - savedAt_ >= kSaveInterval) {
    SaveSettings(settings);
    unsaved_ = false;
    savedAt_ = Time::time();
  }
}

void SettingsManager::OnDestroy() {
  // Writes a change that was still waiting for the interval, which would otherwise be lost with
  // the scene.
  if (unsaved_) SaveSettings(settings);
  // Another manager may already have put itself here, so only its own pointer is cleared.
  if (instance == this) instance = nullptr;
  Canvas::SetPlayerScale(1);
}

// Callers change the settings first, since the hook and the labels read the new values from there.
void SettingsManager::Changed() {
  unsaved_ = true;
  if (applyAudio) applyAudio(settings);
  Refresh();
}

void SettingsManager::OpenSettings() {
  if (!settingsUI) return;
  capture_.reset();
  Refresh();
  settingsUI->SetActive(true);
}

void SettingsManager::CloseSettings() {
  capture_.reset();
  if (settingsUI) settingsUI->SetActive(false);
  // Closing writes at once instead of waiting for the interval.
  if (unsaved_) {
    SaveSettings(settings);
    unsaved_ = false;
    savedAt_ = Time::time();
  }
  Refresh();
}

void SettingsManager::SetMusicVolume(float percent) {
  float v = std::clamp(percent / 100, 0.f, 1.f);
  if (v == settings.musicVolume) return;
  settings.musicVolume = v;
  Changed();
}

void SettingsManager::SetEffectsVolume(float percent) {
  float v = std::clamp(percent / 100, 0.f, 1.f);
  if (v == settings.effectsVolume) return;
  settings.effectsVolume = v;
  Changed();
}

void SettingsManager::ToggleMute() {
  settings.mute = !settings.mute;
  Changed();
}

void SettingsManager::ScaleUp() {
  // Up from what is in use, so a press past the screen's limit is not lost.
  SetUiScale(std::round(appliedUiScale() * 10) / 10 + kScaleStep);
}

// Steps down from the scale in use, so that the press shows. With 1.5 chosen and 1.23 in use it
// rounds to 1.2 and sets 1.1; a step from 1.5 to 1.4 would change nothing on screen.
void SettingsManager::ScaleDown() {
  SetUiScale(std::round(appliedUiScale() * 10) / 10 - kScaleStep);
}

void SettingsManager::SetUiScale(float scale) {
  float v = std::clamp(scale, kMinUiScale, kMaxUiScale);
  // The tolerance absorbs float error from the tenth steps, and a press at either end of the range
  // stops here after the clamp.
  if (std::abs(v - settings.uiScale) < 1e-4f) return;
  settings.uiScale = v;
  ApplyScale();
  Changed();
}

void SettingsManager::ToggleMovingMode() {
  // The world's present mode goes before the stored one; with neither, 2 is assumed, as in
  // Refresh.
  int now = movingModeNow ? movingModeNow() : settings.movingMode.value_or(2);
  int next = now == 1 ? 2 : 1;
  settings.movingMode = next;
  if (applyMovingMode) applyMovingMode(next);
  // Read again after applying, so that Update does not take this switch for one made in the game
  // menu.
  if (movingModeNow) seenMovingMode_ = movingModeNow();
  Changed();
}

void SettingsManager::ToggleTitle() {
  std::string now = titleNow ? titleNow() : settings.titleStats.value_or("level");
  std::string next = now == "money" ? "level" : "money";
  settings.titleStats = next;
  if (applyTitle) applyTitle(next);
  if (titleNow) seenTitle_ = titleNow();
  Changed();
}

void SettingsManager::BeginBinding(KeyAction action, int slot) {
  if (static_cast<int>(action) >= kActionCount || slot < 0 || slot >= kKeysPerAction) return;
  // A second key button pressed during a wait moves the wait to its slot. The old key stays bound
  // until a new one arrives.
  capture_ = std::pair{action, slot};
  Refresh();
}

void SettingsManager::ResetKeys() {
  capture_.reset();
  if (settings.keys == KeyBindings::Defaults()) return;
  settings.keys = KeyBindings::Defaults();
  Changed();
}

// The screen's limit only lowers the result and is not stored, so the chosen scale returns once
// there is room for it.
float SettingsManager::appliedUiScale() const {
  float s = settings.uiScale;
  if (fitScale) s = std::min(s, fitScale());
  return s;
}

bool SettingsManager::TakesKeys() const {
  return capture_.has_value() ||
         (Engine::HasCurrent() && capturedFrame_ == Engine::Current().frameCount());
}

void SettingsManager::ApplyScale() {
  const float applied = appliedUiScale();
  Canvas::SetPlayerScale(applied);
  if (scaleValue) {
    std::string text = Percent(applied);
    // The margin keeps float error from adding the note. With 1.5 chosen and 1.2 applied, the
    // label shows 120% and the note.
    if (applied + 1e-3f < settings.uiScale) text += "（屏幕所限）";
    if (scaleValue->text != text) scaleValue->text = text;
  }
}

void SettingsManager::Refresh() {
  // Setting the sliders without notifying keeps a redraw from calling back into the volume
  // handlers.
  if (musicSlider) musicSlider->SetValueWithoutNotify(settings.musicVolume * 100);
  if (effectsSlider) effectsSlider->SetValueWithoutNotify(settings.effectsVolume * 100);
  if (musicValue) musicValue->text = Percent(settings.musicVolume);
  if (effectsValue) effectsValue->text = Percent(settings.effectsVolume);
  if (muteLabel) muteLabel->text = settings.mute ? "静音：开" : "静音：关";
  const int mode = movingModeNow ? movingModeNow() : settings.movingMode.value_or(2);
  if (movingModeLabel) movingModeLabel->text = mode == 1 ? "摇杆" : "方向键";
  const std::string title = titleNow ? titleNow() : settings.titleStats.value_or("level");
  if (titleLabel) titleLabel->text = title == "money" ? "金钱称号" : "等级称号";
  for (int a = 0; a < kActionCount; ++a)
    for (int s = 0; s < kKeysPerAction; ++s) {
      Text* label = keyLabels[static_cast<std::size_t>(a)][static_cast<std::size_t>(s)].get();
      if (!label) continue;
      const auto action = static_cast<KeyAction>(a);
      if (capture_ && capture_->first == action && capture_->second == s)
        label->text = "请按键";
      else if (auto key = settings.keys.KeyAt(action, s))
        label->text = KeyLabel(*key);
      else
        label->text = "—";
    }
  if (bindingHint)
    bindingHint->text = capture_ ? "按下新的按键；Esc 保持原样" : "点击按键可更改；Esc 关闭窗口";
  ApplyScale();
}

}  // namespace q::settings
