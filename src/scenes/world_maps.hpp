#pragma once
// Turns the world's maps into scene objects: tile layers, pictures with their see-through
// triggers, solid colliders, markers grouped under their map's name, exits and NPC figures.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "scenes/tiled_map.hpp"

namespace q {
class MoveToNextMap;
}

namespace q::scenes {

struct WorldMaps {
  std::vector<TiledMap> maps;
  // The marker objects of each map, by map key, then by marker name.
  std::map<std::string, std::map<std::string, Ref<GameObject>>> markers;
  // The NPC figures by their role ("shop", "dungeon", "activity").
  std::map<std::string, Ref<GameObject>> npcs;
  // Every map exit, for the scene to connect.
  std::vector<Ref<MoveToNextMap>> exits;
  // The marker of one map, or an empty handle with a log line.
  Ref<GameObject> Marker(const std::string& mapKey, const std::string& name) const;
};

// A map the world is made of could not be read: there is no world to play in.
struct MapLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Loads the maps by key and builds them into the running scene; throws MapLoadError (after
// logging it) when one of them cannot be read.
WorldMaps BuildWorldMaps(Engine& engine, const std::vector<std::string>& keys);

// Pivot of a figure frame whose feet are at `anchor` (pixels from the frame's top-left).
Vec2 FeetPivot(int frameW, int frameH, int anchorX, int anchorY);

}  // namespace q::scenes
