#pragma once
// What the player sets in the settings window, kept in the preference file (never in the save):
// the two volumes and mute, the UI scale, the moving mode, the title and the key table. Read at
// the start of each scene, written as soon as something changes.
#include <optional>
#include <string>

#include "settings/key_bindings.hpp"

namespace q::settings {

inline constexpr float kMinUiScale = 0.8f;
inline constexpr float kMaxUiScale = 1.5f;

struct GameSettings {
  float musicVolume = 0.6f;    // 0 … 1
  float effectsVolume = 0.8f;  // 0 … 1
  bool mute = false;
  float uiScale = 1;  // kMinUiScale … kMaxUiScale; the screen may allow less
  // Unset until the player picks one: the scene's own value holds until then.
  std::optional<int> movingMode;          // 1 joystick, 2 direction buttons
  std::optional<std::string> titleStats;  // "level" or "money"
  KeyBindings keys = KeyBindings::Defaults();

  bool operator==(const GameSettings&) const = default;
};

// The settings in the preference file. A value of the wrong kind, out of its range or naming
// an unknown key is replaced by its default (a range is clamped) with a log line; an unreadable
// file gives every default. Never fails.
GameSettings LoadSettings();
// Writes every setting that differs from what the file holds.
void SaveSettings(const GameSettings& settings);

}  // namespace q::settings
