#pragma once
// The server's copy of the character in the world scene: CharacterLink's object, connected to
// the save (every record written goes up; a save that cannot be read is restored from the
// server's copy) and to the trade window (a trade that opens uploads first, a saved exchange is
// acknowledged, a commit never applied is applied, an offer the server dropped comes back).
#include "engine/core/engine.hpp"
#include "scenes/world_parts.hpp"

namespace q {
class CharacterLink;
}

namespace q::scenes {

CharacterLink& AddCharacterLink(Engine& engine);
// Connects what the parts have of the link, the save and the trade window; nothing without the
// link (a world, or a test, that speaks to no server).
void ConnectCharacterLink(const WorldParts& parts);

}  // namespace q::scenes
