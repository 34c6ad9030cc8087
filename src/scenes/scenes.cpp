/*
 * Hands the engine a builder function per scene index; nothing is built here.
 */
#include "scenes/scenes.hpp"

#include "engine/core/engine.hpp"

namespace q::scenes {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(0, BuildSignInScene);
  engine.RegisterScene(1, BuildWorldScene);
}

}  // namespace q::scenes
