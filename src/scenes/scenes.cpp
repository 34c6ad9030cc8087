#include "scenes/scenes.hpp"

#include "engine/core/engine.hpp"

namespace q::scenes {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kSignInScene, BuildSignInScene);
  engine.RegisterScene(kWorldScene, BuildWorldScene);
}

}  // namespace q::scenes
