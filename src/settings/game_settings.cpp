/*
 * Converts between the entries of the preference file and a GameSettings value. Loading starts
 * from the struct's own defaults and replaces a field only where an entry exists, so a missing
 * entry stays silent while an unusable one is logged. The two volumes, mute and the UI scale share
 * one range-checked reader; the key table is read as a whole, because its entries must not clash
 * with each other. Saving goes through the same keys and compares before it writes.
 */
#include "settings/game_settings.hpp"

#include <algorithm>
#include <cmath>

#include "engine/services/format.hpp"
#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"

namespace q::settings {

namespace {
constexpr const char* kMusic = "settings.musicVolume";
constexpr const char* kEffects = "settings.effectsVolume";
constexpr const char* kMute = "settings.mute";
constexpr const char* kScale = "settings.uiScale";
constexpr const char* kMovingMode = "settings.movingMode";
constexpr const char* kTitle = "settings.titleStats";
const std::string kKeyPrefix = "settings.keys.";

void Complain(const std::string& key, const std::string& what) {
  Log::Warning("preference " + key + " " + what);
}

// A number in [lo, hi]: missing gives the fallback quietly; the wrong kind gives it with a line;
// outside the range is clamped with a line.
float Number(const char* key, float fallback, float lo, float hi) {
  // Missing keys leave here, so a NaN below stands for an entry that holds no usable number.
  if (!PlayerPrefs::HasKey(key)) return fallback;
  float v = PlayerPrefs::GetFloat(key, NAN);
  // This test must precede the range check: NaN compares false with both bounds and would be
  // returned as a valid value.
  if (std::isnan(v)) {
    Complain(key, "is not a number; using " + FormatFloat(fallback));
    return fallback;
  }
  // With the UI scale's bounds, a stored 0.5 becomes 0.8 and a stored 2 becomes 1.5.
  if (v < lo || v > hi) {
    float c = std::clamp(v, lo, hi);
    Complain(key, "is out of range; using " + FormatFloat(c));
    return c;
  }
  return v;
}

// The key table: what the file names, and the defaults' keys for actions it leaves out.
KeyBindings Keys() {
  // The table is filled from no keys, not from the defaults: Decode refuses a key that another
  // action holds, so defaults still in place could block a valid stored entry.
  KeyBindings table;
  for (int a = 0; a < kActionCount; ++a) table.Bind(static_cast<KeyAction>(a), 0, std::nullopt);
  for (int a = 0; a < kActionCount; ++a) table.Bind(static_cast<KeyAction>(a), 1, std::nullopt);
  bool stored[kActionCount] = {};
  for (int a = 0; a < kActionCount; ++a) {
    auto action = static_cast<KeyAction>(a);
    const std::string key = kKeyPrefix + std::string(ActionName(action));
    if (!PlayerPrefs::HasKey(key)) continue;
    const std::string text = PlayerPrefs::GetString(key, "\x01");
    if (text == "\x01" || !table.Decode(action, text)) {
      Complain(key, "is not a key table entry this game can use; using the default keys");
      // One bad entry discards the entries already read too, so the result is never half stored
      // and half repaired.
      return KeyBindings::Defaults();
    }
    stored[a] = true;
  }
  const KeyBindings defaults = KeyBindings::Defaults();
  for (int a = 0; a < kActionCount; ++a) {
    if (stored[a]) continue;
    auto action = static_cast<KeyAction>(a);
    // A default key is added only if no stored entry took it. If moveUp is stored as "S" and
    // moveDown is missing, moveDown gets only the Down arrow, which Bind moves up to slot 0.
    for (int s = 0; s < kKeysPerAction; ++s)
      if (auto k = defaults.KeyAt(action, s); k && !table.ActionOf(*k)) table.Bind(action, s, k);
  }
  return table;
}
}  // namespace

GameSettings LoadSettings() {
  GameSettings s;
  s.musicVolume = Number(kMusic, s.musicVolume, 0, 1);
  s.effectsVolume = Number(kEffects, s.effectsVolume, 0, 1);
  s.mute = Number(kMute, 0, 0, 1) >= 0.5f;
  s.uiScale = Number(kScale, s.uiScale, kMinUiScale, kMaxUiScale);
  if (PlayerPrefs::HasKey(kMovingMode)) {
    float mode = PlayerPrefs::GetFloat(kMovingMode, 0);
    // The exact comparison comes before the cast, so 1.5 is refused instead of being cut to 1.
    if (mode == 1 || mode == 2)
      s.movingMode = static_cast<int>(mode);
    else
      Complain(kMovingMode, "is neither 1 nor 2; the scene's moving mode holds");
  }
  if (PlayerPrefs::HasKey(kTitle)) {
    std::string title = PlayerPrefs::GetString(kTitle);
    if (title == "level" || title == "money")
      s.titleStats = title;
    else
      Complain(kTitle, "is neither level nor money; the scene's title holds");
  }
  s.keys = Keys();
  return s;
}

void SaveSettings(const GameSettings& s) {
  // Only what differs from the file is written: each write replaces the whole file.
  auto number = [](const char* key, float now) {
    // NaN differs from every number, so a missing entry is always written.
    if (PlayerPrefs::GetFloat(key, NAN) != now) PlayerPrefs::SetFloat(key, now);
  };
  auto text = [](const std::string& key, const std::string& now) {
    if (PlayerPrefs::GetString(key, "\x01") != now) PlayerPrefs::SetString(key, now);
  };
  number(kMusic, s.musicVolume);
  number(kEffects, s.effectsVolume);
  number(kMute, s.mute ? 1.f : 0.f);
  number(kScale, s.uiScale);
  // An unset choice is not written, which lets the scene's own value go on holding.
  if (s.movingMode) number(kMovingMode, static_cast<float>(*s.movingMode));
  if (s.titleStats) text(kTitle, *s.titleStats);
  for (int a = 0; a < kActionCount; ++a) {
    auto action = static_cast<KeyAction>(a);
    text(kKeyPrefix + std::string(ActionName(action)), s.keys.Encode(action));
  }
}

}  // namespace q::settings
