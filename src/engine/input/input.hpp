#pragma once
// The input of one frame: one pointer (mouse or touch), the keys the game knows and typed text.
// The platform backend, or a test or the automation driver, fills it before each frame.
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/math.hpp"

namespace q {

enum class Key : std::uint8_t {
  Escape,
  F,
  Return,
  KeypadEnter,
  Backspace,
  Delete,
  Left,
  Right,
  Home,
  End,
  Tab,
  // Keys of play on a desktop (movement, shortcuts); letters and digits by their place on
  // the keyboard, not by the layout's label.
  Up,
  Down,
  Space,
  A,
  B,
  C,
  D,
  E,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Digit0,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Count
};

struct InputState {
  // Pointer in screen pixels, origin at the lower-left corner, y upward.
  Vec2 pointer;
  bool pointerHeld = false;
  bool pointerDown = false;  // went down this frame
  bool pointerUp = false;    // went up this frame
  float scroll = 0;          // wheel steps this frame, positive away from the user
  std::array<bool, static_cast<int>(Key::Count)> keyHeld{};
  std::array<bool, static_cast<int>(Key::Count)> keyDown{};
  std::string typedText;  // UTF-8 text typed this frame
  int screenWidth = 1280;
  int screenHeight = 720;

  bool GetKeyDown(Key k) const { return keyDown[static_cast<int>(k)]; }
  bool GetKey(Key k) const { return keyHeld[static_cast<int>(k)]; }

  // Clears the per-frame edges; held state stays.
  void BeginFrame() {
    pointerDown = pointerUp = false;
    scroll = 0;
    keyDown.fill(false);
    typedText.clear();
  }
  void PressPointer(Vec2 at) {
    pointer = at;
    if (!pointerHeld) pointerDown = true;
    pointerHeld = true;
  }
  void ReleasePointer(Vec2 at) {
    pointer = at;
    if (pointerHeld) pointerUp = true;
    pointerHeld = false;
  }
  void PressKey(Key k) {
    keyDown[static_cast<int>(k)] = true;
    keyHeld[static_cast<int>(k)] = true;
  }
  void ReleaseKey(Key k) { keyHeld[static_cast<int>(k)] = false; }
};

}  // namespace q
