#pragma once
// The world's windows a player opens and closes, each with what its own close button does (the
// dialogue, which has none, is put away), for the sounds of their opening and closing. Which
// one is in front is the HUD's window stack's (world/hud/window_stack.hpp).
#include <functional>
#include <vector>

#include "engine/core/ref.hpp"

namespace q {
class Engine;
class GameObject;
}  // namespace q

namespace q::scenes::world {

struct ClosableWindow {
  Ref<GameObject> window;
  std::function<void()> close;
};

// Those of the built HUD, battle and settings; a window the scene lacks is left out.
std::vector<ClosableWindow> ClosableWindows(Engine& engine);

}  // namespace q::scenes::world
