#pragma once
// The world's sound: the music of the map the player is on (the battle's while one runs), the
// footsteps on the ground under the player, and the sounds of the windows and notices.
#include <vector>

#include "scenes/world/front_window.hpp"
#include "scenes/world_maps.hpp"
#include "scenes/world_parts.hpp"

namespace q::scenes {

void WireWorldAudio(Engine& engine, const WorldMaps& maps, const WorldParts& parts,
                    const std::vector<world::ClosableWindow>& windows);

}  // namespace q::scenes
