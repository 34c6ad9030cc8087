/*
 * Converts between keys and their text names through one table indexed by the enum's value, so
 * both directions agree.
 */
#include "engine/input/key_names.hpp"

#include <array>

namespace q {

namespace {
// Order must match Key exactly: F sits at 1, away from the other letters.
constexpr std::array<std::string_view, static_cast<int>(Key::Count)> kNames = {
    "Escape", "F",  "Return", "KeypadEnter", "Backspace", "Delete", "Left", "Right", "Home", "End",
    "Tab",    "Up", "Down",   "Space",       "A",         "B",      "C",    "D",     "E",    "G",
    "H",      "I",  "J",      "K",           "L",         "M",      "N",    "O",     "P",    "Q",
    "R",      "S",  "T",      "U",           "V",         "W",      "X",    "Y",     "Z",    "0",
    "1",      "2",  "3",      "4",           "5",         "6",      "7",    "8",     "9"};
// Too few initialisers would still compile, leaving empty names at the end.
static_assert(static_cast<int>(Key::Digit9) + 1 == static_cast<int>(Key::Count),
              "a key was added without its name");
}  // namespace

std::string_view KeyName(Key key) {
  auto i = static_cast<std::size_t>(key);
  // Key::Count, or a value cast from beyond it, yields an empty view.
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

// The matching index is the key itself: "W" is found at 35, Key::W.
std::optional<Key> KeyFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

}  // namespace q
