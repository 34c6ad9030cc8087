#include "scenes/scenes.hpp"

#include "audio/play.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/selectable.hpp"

namespace q::scenes {

void RegisterScenes(Engine& engine) {
  // Every button of the game clicks.
  Button::onAnyClick = [](Button&) { audio::Play(audio::Cue::Button); };
  engine.RegisterScene(kSignInScene, BuildSignInScene);
  engine.RegisterScene(kWorldScene, BuildWorldScene);
}

}  // namespace q::scenes
