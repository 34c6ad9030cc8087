#pragma once
// Keyboard play: the held movement keys walk the player (two keys walk a diagonal at the same
// speed), the other actions of the key table run once when their key goes down, and Escape
// closes the front window. Nothing fires while a text field has the focus (nor in the frame it
// lets go of a key), while the settings window waits for a key to bind, or, but for Escape,
// while the settings window is open.
#include <array>
#include <functional>

#include "engine/core/component.hpp"
#include "settings/key_bindings.hpp"

namespace q::settings {
class SettingsManager;
}

namespace q {

class KeyboardPlay : public Component {
 public:
  Ref<settings::SettingsManager> settings;  // the key table and its window

  // Called every frame while a movement key is held with the walk's direction (length 1), and
  // once with a zero vector when the last one is let go.
  std::function<void(Vec2)> move;
  // One per action of the key table; the movement actions' entries are not used.
  std::array<std::function<void()>, settings::kActionCount> actions{};
  std::function<void()> escape;

  void Update() override;
  void LateUpdate() override;

 private:
  void Stop();
  bool moving_ = false;
  bool wasEditing_ = false;
};

}  // namespace q
