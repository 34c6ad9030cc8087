/*
 * Turns held and pressed keys into callbacks each frame. The order of checks matters: text editing
 * and key capture come first, then Escape, then the open settings window, and only then movement
 * and the action keys. Each of those three blocks also stops movement.
 */
#include "keyboard/keyboard_play.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/ui/event_system.hpp"
#include "settings/settings_manager.hpp"

namespace q {

using settings::KeyAction;

namespace {
bool Editing() {
  EventSystem* events = EventSystem::current();
  return events && events->editing();
}
}  // namespace

void KeyboardPlay::Stop() {
  // The flag makes the zero vector go out once, when movement ends, and not on every idle frame.
  if (!moving_) return;
  moving_ = false;
  if (move) move({});
}

void KeyboardPlay::Update() {
  settings::SettingsManager* s = settings.get();
  if (!s) return;
  const InputState& in = Engine::Current().input();
  // Enter that ends a text field's editing in this frame is the field's, not the chat key.
  if (Editing() || wasEditing_ || s->TakesKeys()) {
    Stop();
    return;
  }
  if (in.GetKeyDown(Key::Escape)) {
    Stop();
    if (escape) escape();
    return;
  }
  if (s->settingsUI && s->settingsUI->activeInHierarchy()) {
    Stop();
    return;
  }
  const settings::KeyBindings& keys = s->settings.keys;
  Vec2 d{};
  if (keys.Held(in, KeyAction::MoveRight)) d.x += 1;
  if (keys.Held(in, KeyAction::MoveLeft)) d.x -= 1;
  if (keys.Held(in, KeyAction::MoveUp)) d.y += 1;
  if (keys.Held(in, KeyAction::MoveDown)) d.y -= 1;
  if (d.x != 0 || d.y != 0) {
    // (1, 1) becomes about (0.71, 0.71), so a diagonal is as long as a straight step. Opposite
    // keys have already cancelled to 0.
    if (d.x != 0 && d.y != 0) d = d * (1 / std::sqrt(2.f));
    moving_ = true;
    if (move) move(d);
  } else {
    Stop();
  }
  for (KeyAction a : {KeyAction::Talk, KeyAction::Bag, KeyAction::Equipment, KeyAction::Menu,
                      KeyAction::Chat, KeyAction::Attack, KeyAction::Heal}) {
    auto& fn = actions[static_cast<std::size_t>(a)];
    if (fn && keys.WentDown(in, a)) fn();
  }
}

void KeyboardPlay::LateUpdate() {
  // Taken after this frame's Update, so the next Update still sees an edit that ended in between.
  wasEditing_ = Editing();
}

}  // namespace q
