#pragma once
// The world's windows a player closes, and which one is in front: Escape closes that one as
// its own close button would (the dialogue, which has none, is put away).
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
// The open window drawn last (the one in front), or null when none is open.
const ClosableWindow* FrontWindow(const std::vector<ClosableWindow>& windows);

}  // namespace q::scenes::world
