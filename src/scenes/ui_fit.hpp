#pragma once
// How far the player's UI scale may go on this screen: every fixed-size element placed directly
// on the canvases (the windows, the HUD's corners) must still lie wholly on the screen.
#include <vector>

#include "engine/core/ref.hpp"

namespace q {
class GameObject;
}

namespace q::scenes {

// The largest player scale at which that holds for the screen of the running engine (never
// below the smallest scale the settings offer, where the screen is too small for any).
float FitScale(const std::vector<Ref<GameObject>>& canvases);

}  // namespace q::scenes
