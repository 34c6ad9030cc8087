#pragma once
// Maps in the JSON form of the Tiled editor, read into plain data in world units
// (1 unit = 1 tile, y up; a map's top-left corner lies at its worldX, worldY).
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace q::scenes {

struct MapObject {
  int id = 0;
  std::string name, type, layer;
  bool point = false;
  bool picture = false;  // a tile object: its position is its lower-left corner
  Vec2 position;         // world: a point, a rectangle's centre, a picture's lower-left corner
  Vec2 size;             // world units
  std::map<std::string, nlohmann::json> properties;

  std::string String(const std::string& key, const std::string& fallback = "") const;
  int Int(const std::string& key, int fallback = 0) const;
  float Float(const std::string& key, float fallback = 0) const;
};

struct TileLayer {
  std::string name;
  int width = 0, height = 0;
  std::vector<int> gids;  // row by row from the top; 0 = empty
};

struct TiledMap {
  std::string key;   // file name without .tmj
  std::string name;  // the map's own name, shown to the player
  int worldX = 0, worldY = 0, width = 0, height = 0;
  int tileWidth = 32;
  int firstTileGid = 1;
  std::string tilesetImage;  // path inside the content folder
  int tilesetColumns = 0;
  // Tileset index -> its terrain, by the names of the tileset's corner set (草地, 土路, …): the
  // one on most of a set tile's corners; a plain tile takes that of the set tiles beside it.
  // Tiles never seen beside one (the dungeon's floors) are missing.
  std::map<int, std::string> tileTerrain;
  std::vector<TileLayer> tileLayers;
  std::vector<MapObject> objects;

  const MapObject* Find(std::string_view name) const;
  // The terrain of the ground tile (layer 地面, else the first) at a world position, or "" off the
  // map or on a tile without one.
  std::string TerrainAt(Vec2 world) const;
  const MapObject* ById(int id) const;
  std::vector<const MapObject*> OfLayer(std::string_view layer) const;
};

// The tileset index a tile layer's gid shows, or -1 for an empty cell or a gid outside the set.
int TileIndex(int gid, int firstGid, std::size_t tileCount);

// Parses a map; nullopt with `error` set when the text is not a map this game can use.
std::optional<TiledMap> ParseTiledMap(std::string_view key, std::string_view json,
                                      std::string& error);
// Reads assets/maps/KEY.tmj.
std::optional<TiledMap> LoadTiledMap(std::string_view key, std::string& error);

}  // namespace q::scenes
