#pragma once
// What the HUD shows of the player's character: the level and the experience bar every frame,
// the stats panel every half second. The character sheet lives above the world; the scene
// connects these to it (scenes/world_wiring.hpp). Each gives nothing while the player has no
// sheet, and the HUD then leaves its widget as it is.
#include <functional>
#include <optional>
#include <string>

#include "engine/services/wired.hpp"

namespace q {

class GameObject;

struct HudProgress {
  int level = 0;
  int currentExp = 0;
  int levelUpExp = 0;
};

struct HudReadouts {
  Wired<std::optional<HudProgress>(const GameObject& player)> progress{
      "UIManager: the level and experience readout"};
  Wired<std::optional<std::string>(const GameObject& player)> statsText{
      "UIManager: the stats panel's text"};
};

}  // namespace q
