#pragma once
// The desktop's key table: each action of keyboard play has two keys at most (W and Up both
// walk up). A key belongs to one action only. Escape is not in the table: it always closes the
// front window.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/input.hpp"

namespace q::settings {

enum class KeyAction : std::uint8_t {
  MoveUp,
  MoveDown,
  MoveLeft,
  MoveRight,
  Talk,  // talk to the NPC in range, continue the dialogue
  Bag,
  Equipment,
  Menu,
  Chat,    // focus the chat input
  Attack,  // in a battle
  Heal,    // in a battle
  Count
};
inline constexpr int kActionCount = static_cast<int>(KeyAction::Count);
inline constexpr int kKeysPerAction = 2;

// The action's name in the preference file ("moveUp") and its label in the settings window.
std::string_view ActionName(KeyAction action);
std::string_view ActionLabel(KeyAction action);
// How the settings window shows a key ("W", "↑", "空格").
std::string KeyLabel(Key key);
// Whether a key may be bound at all (Escape and the editing keys may not).
bool Bindable(Key key);

class KeyBindings {
 public:
  // W A S D and the arrows, Space and E, B, C, M, Enter, 1 and 2.
  static KeyBindings Defaults();

  std::optional<Key> KeyAt(KeyAction action, int slot) const;
  // Puts `key` into the slot (none clears it); the key leaves whatever other slot held it, and
  // each action's keys close up to the first slots. False, changing nothing, for a key that
  // cannot be bound or a slot out of range.
  bool Bind(KeyAction action, int slot, std::optional<Key> key);
  // The action a key belongs to, if any.
  std::optional<KeyAction> ActionOf(Key key) const;

  bool Held(const InputState& in, KeyAction action) const;
  bool WentDown(const InputState& in, KeyAction action) const;

  // "W Up", "B", "" — the form kept in the preference file.
  std::string Encode(KeyAction action) const;
  // Reads Encode's form into the action's slots; false (changing nothing) for an unknown or
  // unbindable name, more than two keys or a key another action already holds.
  bool Decode(KeyAction action, std::string_view text);

  bool operator==(const KeyBindings&) const = default;

 private:
  std::array<std::array<std::optional<Key>, kKeysPerAction>, kActionCount> keys_{};
};

}  // namespace q::settings
