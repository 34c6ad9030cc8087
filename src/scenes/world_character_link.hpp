#pragma once
// The server's copy of the character in the world scene: CharacterLink's object, connected to
// the save (every record written goes up; a save that cannot be read is restored from the
// server's copy) and to the trade window (a trade that opens uploads first, a saved exchange is
// acknowledged, a commit never applied is applied, an offer the server dropped comes back).
#include "engine/core/engine.hpp"

namespace q::scenes {

// After the save's and the trade window's managers are made.
void ConnectCharacterLink(Engine& engine);

}  // namespace q::scenes
