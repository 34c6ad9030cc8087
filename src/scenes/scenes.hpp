#pragma once
// The two scenes of a run, built from the content data: sign-in (0) and world (1).
namespace q {
class Engine;
}

namespace q::scenes {

inline constexpr int kSignInScene = 0;
inline constexpr int kWorldScene = 1;

void BuildSignInScene(Engine& engine);
void BuildWorldScene(Engine& engine);
// Registers both scenes with the engine under their indexes.
void RegisterScenes(Engine& engine);

}  // namespace q::scenes
