#pragma once
// Keyboard play in the world: the key table's actions bound to what the HUD's own controls do;
// Escape to the front window of the HUD's window stack.
#include "scenes/world_parts.hpp"

namespace q {
class Engine;
}

namespace q::scenes {

// Made before the player is, so that a key's walk reaches the player in the same frame as a
// direction button's.
void WireKeyboard(Engine& engine, const WorldParts& parts);

}  // namespace q::scenes
