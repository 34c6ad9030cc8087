#pragma once
// The settings window's manager, one in each scene: it reads the settings when the scene is
// made, applies each change at once (volumes, mute and UI scale here; the moving mode and the
// title through the scene's hooks), writes changes to the preference file, and rebinds keys:
// after a key button is pressed, the next key down takes its place (Escape leaves it as it was).
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.hpp"
#include "settings/game_settings.hpp"

namespace q {
class Slider;
class Text;
}  // namespace q

namespace q::settings {

class SettingsManager : public Component {
 public:
  static SettingsManager* instance;

  GameSettings settings;  // read from the preference file when the manager is made

  // Hooks the scene connects. The audio hook hears every change of volume or mute (and the
  // settings once at the start).
  std::function<void(const GameSettings&)> applyAudio;
  // The world's moving mode and title: what they are now (the game menu may change them too,
  // and the settings follow) and how to change them. Unset outside the world. The scene puts
  // the stored ones in place itself when it is made.
  std::function<int()> movingModeNow;
  std::function<void(int)> applyMovingMode;
  std::function<std::string()> titleNow;
  std::function<void(const std::string&)> applyTitle;
  // The largest UI scale at which every window still fits the screen; unset: no limit.
  std::function<float()> fitScale;

  // The window and what it shows.
  Ref<GameObject> settingsUI;
  Ref<Slider> musicSlider;  // 0 … 100
  Ref<Slider> effectsSlider;
  Ref<Text> musicValue;
  Ref<Text> effectsValue;
  Ref<Text> muteLabel;
  Ref<Text> scaleValue;
  Ref<Text> movingModeLabel;
  Ref<Text> titleLabel;
  Ref<Text> bindingHint;
  std::array<std::array<Ref<Text>, kKeysPerAction>, kActionCount> keyLabels{};

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Handlers of the window's controls.
  void OpenSettings();
  void CloseSettings();
  void SetMusicVolume(float percent);
  void SetEffectsVolume(float percent);
  void ToggleMute();
  void ScaleUp();    // +10 %
  void ScaleDown();  // −10 %
  void SetUiScale(float scale);
  void ToggleMovingMode();
  void ToggleTitle();
  void BeginBinding(KeyAction action, int slot);
  void ResetKeys();

  // The UI scale in use: the chosen one, or less where the screen allows less.
  float appliedUiScale() const;
  // True while a key button waits for its key, and in the frame that key came: keyboard play
  // leaves such keys alone.
  bool TakesKeys() const;

 private:
  void Changed();
  void Refresh();
  void ApplyScale();

  std::optional<std::pair<KeyAction, int>> capture_;
  std::uint64_t capturedFrame_ = ~std::uint64_t{0};
  std::optional<int> seenMovingMode_;
  std::optional<std::string> seenTitle_;
  bool unsaved_ = false;
  double savedAt_ = -1;
};

}  // namespace q::settings
