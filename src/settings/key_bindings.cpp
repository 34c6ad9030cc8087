/*
 * Holds the key table as one row of optional keys per action, indexed by the value of KeyAction.
 * Two rules run through the changes: a key sits in one slot of the whole table at most, and a
 * row's keys fill its first slots. Bind keeps them by taking the key away from its old slot, while
 * Decode refuses text that would break them. Encode and Decode translate a row to and from the
 * preference file's text, and Held and WentDown test a row against the input.
 */
#include "settings/key_bindings.hpp"

#include <algorithm>
#include <vector>

#include "engine/input/key_names.hpp"

namespace q::settings {

namespace {
struct ActionInfo {
  std::string_view name;
  std::string_view label;
};
// The order must follow KeyAction, whose value is the index here. The names are part of the keys
// in the preference file: after a rename, an entry stored under the old name is no longer found.
constexpr std::array<ActionInfo, kActionCount> kActions{{
    {"moveUp", "向上走"},
    {"moveDown", "向下走"},
    {"moveLeft", "向左走"},
    {"moveRight", "向右走"},
    {"talk", "对话"},
    {"bag", "背包"},
    {"equipment", "装备"},
    {"menu", "菜单"},
    {"chat", "聊天"},
    {"attack", "攻击"},
    {"heal", "治疗"},
}};

std::size_t Index(KeyAction a) {
  return static_cast<std::size_t>(a);
}
}  // namespace

std::string_view ActionName(KeyAction action) {
  return Index(action) < kActions.size() ? kActions[Index(action)].name : "";
}

std::string_view ActionLabel(KeyAction action) {
  return Index(action) < kActions.size() ? kActions[Index(action)].label : "";
}

std::string KeyLabel(Key key) {
  switch (key) {
    case Key::Up:
      return "↑";
    case Key::Down:
      return "↓";
    case Key::Left:
      return "←";
    case Key::Right:
      return "→";
    case Key::Space:
      return "空格";
    case Key::Return:
      return "回车";
    case Key::KeypadEnter:
      return "小键盘回车";
    case Key::Tab:
      return "Tab";
    default:
      return std::string(KeyName(key));
  }
}

// Count is refused as well, since it marks the end of the enum and is no key.
bool Bindable(Key key) {
  switch (key) {
    case Key::Escape:
    case Key::Backspace:
    case Key::Delete:
    case Key::Home:
    case Key::End:
    case Key::Count:
      return false;
    default:
      return true;
  }
}

KeyBindings KeyBindings::Defaults() {
  KeyBindings b;
  // Rows are written directly, without Bind's checks, so the list below must itself name each key
  // only once.
  auto set = [&b](KeyAction a, std::optional<Key> first, std::optional<Key> second) {
    b.keys_[Index(a)] = {first, second};
  };
  set(KeyAction::MoveUp, Key::W, Key::Up);
  set(KeyAction::MoveDown, Key::S, Key::Down);
  set(KeyAction::MoveLeft, Key::A, Key::Left);
  set(KeyAction::MoveRight, Key::D, Key::Right);
  set(KeyAction::Talk, Key::Space, Key::E);
  set(KeyAction::Bag, Key::B, std::nullopt);
  set(KeyAction::Equipment, Key::C, std::nullopt);
  set(KeyAction::Menu, Key::M, std::nullopt);
  set(KeyAction::Chat, Key::Return, Key::KeypadEnter);
  set(KeyAction::Attack, Key::Digit1, std::nullopt);
  set(KeyAction::Heal, Key::Digit2, std::nullopt);
  return b;
}

std::optional<Key> KeyBindings::KeyAt(KeyAction action, int slot) const {
  if (Index(action) >= keys_.size() || slot < 0 || slot >= kKeysPerAction) return std::nullopt;
  return keys_[Index(action)][static_cast<std::size_t>(slot)];
}

bool KeyBindings::Bind(KeyAction action, int slot, std::optional<Key> key) {
  if (Index(action) >= keys_.size() || slot < 0 || slot >= kKeysPerAction) return false;
  if (key && !Bindable(*key)) return false;
  // The key is cleared everywhere before it is placed, its own row included. Putting Up into slot
  // 0 of {W, Up} thus gives {Up, none}: W is replaced and Up is not doubled.
  if (key)
    for (auto& row : keys_)
      for (auto& k : row)
        if (k == key) k.reset();
  // A key put into slot 1 of an empty row ends up in slot 0 after the closing up below.
  keys_[Index(action)][static_cast<std::size_t>(slot)] = key;
  // An action's keys close up, so that its first key is never blank while it has one.
  for (auto& row : keys_)
    std::stable_partition(row.begin(), row.end(), [](const auto& k) { return k.has_value(); });
  return true;
}

std::optional<KeyAction> KeyBindings::ActionOf(Key key) const {
  for (std::size_t a = 0; a < keys_.size(); ++a)
    for (const auto& k : keys_[a])
      if (k == key) return static_cast<KeyAction>(a);
  return std::nullopt;
}

bool KeyBindings::Held(const InputState& in, KeyAction action) const {
  if (Index(action) >= keys_.size()) return false;
  for (const auto& k : keys_[Index(action)])
    if (k && in.GetKey(*k)) return true;
  return false;
}

bool KeyBindings::WentDown(const InputState& in, KeyAction action) const {
  if (Index(action) >= keys_.size()) return false;
  for (const auto& k : keys_[Index(action)])
    if (k && in.GetKeyDown(*k)) return true;
  return false;
}

// Keys are written in slot order, so Decode restores the same first and second key.
std::string KeyBindings::Encode(KeyAction action) const {
  std::string out;
  if (Index(action) >= keys_.size()) return out;
  for (const auto& k : keys_[Index(action)]) {
    if (!k) continue;
    if (!out.empty()) out += ' ';
    out += KeyName(*k);
  }
  return out;
}

bool KeyBindings::Decode(KeyAction action, std::string_view text) {
  if (Index(action) >= keys_.size()) return false;
  // Keys are collected here and reach the row only after the whole text has passed, which is why a
  // refusal leaves the table untouched.
  std::vector<Key> found;
  while (!text.empty()) {
    auto space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    // Leading, trailing or doubled spaces give empty words, which are skipped.
    if (word.empty()) continue;
    auto key = KeyFromName(word);
    if (!key || !Bindable(*key) || found.size() >= kKeysPerAction) return false;
    // A key the action itself holds is accepted because its row is about to be replaced: "Up W"
    // may follow {W, Up}. The loop after this refuses a repeat such as "W W".
    if (auto owner = ActionOf(*key); owner && *owner != action) return false;
    for (Key k : found)
      if (k == *key) return false;
    found.push_back(*key);
  }
  auto& row = keys_[Index(action)];
  // Emptying the row first keeps an old second key from surviving a text with only one.
  row = {};
  for (std::size_t i = 0; i < found.size(); ++i) row[i] = found[i];
  return true;
}

}  // namespace q::settings
