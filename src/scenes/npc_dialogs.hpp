#pragma once
// The NPCs' side of the dialogue: the scene's dialogue target, and on every NPC of the maps its
// dialogue, faces, service and names (scene value "npcDialogs", by role), its trigger (from the
// map) and its talk button (from the dialogue window, built first).
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "scenes/world_maps.hpp"

namespace q::scenes {

void WireNpcDialogs(Engine& engine, const WorldMaps& maps, const nlohmann::json& values);

}  // namespace q::scenes
