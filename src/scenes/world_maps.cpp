/*
 * Builds the scene's maps in three passes: load every map, create the markers of all of them, then
 * build each map's layers, pictures, solids, exits and NPCs. The markers must be complete before
 * the first exit is built, because an exit looks up its arrival point and camera limits in the map
 * it leads to. The builders share one WorldMaps, which collects the marker, exit and NPC handles
 * and is returned at the end.
 */
#include "scenes/world_maps.hpp"

#include "engine/physics/physics.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/tilemap_renderer.hpp"
#include "engine/services/log.hpp"
#include "scenes/content.hpp"
#include "world/camera/draw_layer_switch.hpp"
#include "world/map_exit/move_to_next_map.hpp"

namespace q::scenes {

namespace {

constexpr float kPixelsPerUnit = 32;

// Cuts a tileset into square tiles once per image and keeps the result for the program's life. The
// image name alone is the key, so maps that share an image must also share its tile width.
std::vector<Sprite> TilesOf(const TiledMap& m) {
  static std::map<std::string, std::vector<Sprite>> cache;
  auto it = cache.find(m.tilesetImage);
  if (it != cache.end()) return it->second;
  auto tiles =
      SpriteAssets::LoadSheet(m.tilesetImage, m.tileWidth, m.tileWidth, kPixelsPerUnit, {0, 0});
  cache[m.tilesetImage] = tiles;
  return tiles;
}

void BuildTileLayers(Engine& engine, const TiledMap& m, GameObject& root) {
  auto tiles = TilesOf(m);
  for (const auto& layer : m.tileLayers) {
    GameObject& obj = engine.CreateObject(layer.name, &root.transform());
    obj.transform().SetPosition({static_cast<float>(m.worldX), static_cast<float>(m.worldY), 0});
    auto& t = obj.AddComponent<TilemapRenderer>();
    t.tileset = tiles;
    std::vector<int> cells;
    cells.reserve(layer.gids.size());
    for (int gid : layer.gids) cells.push_back(TileIndex(gid, m.firstTileGid, tiles.size()));
    t.SetTiles(layer.width, layer.height, std::move(cells));
    // The ground layer gets the sorting layer of its own name. Other tile layers share the
    // pictures' sorting layer, and the very low order keeps them beneath the pictures, whose order
    // comes from the map and defaults to 0.
    t.SetSortingLayerName(layer.name == "地面" ? "地面" : "地面细节");
    t.sortingOrder = layer.name == "地面" ? 0 : -100000;
  }
}

// Houses, trees and flat decor: a sprite standing on its lower-left corner; houses and trees
// with a see-through trigger that lifts them above the figures behind them.
void BuildPictures(Engine& engine, const TiledMap& m, GameObject& root) {
  GameObject& group = engine.CreateObject("Pictures", &root.transform());
  for (const char* layer : {"装饰", "建筑", "树木"}) {
    for (const MapObject* o : m.OfLayer(layer)) {
      if (!o->picture) continue;
      GameObject& obj = engine.CreateObject(o->name, &group.transform());
      obj.transform().SetPosition(Vec3(o->position));
      auto& sr = obj.AddComponent<SpriteRenderer>();
      sr.sprite = SpriteAssets::Load(o->String("sprite"), kPixelsPerUnit);
      sr.sprite.pivot = {0, 0};
      sr.SetSortingLayerName("地面细节");
      sr.sortingOrder = o->Int("order", 0);
      // The trigger is a separate map object named by id; -1 stands for none. Decor stays without
      // one even if the map names it.
      const MapObject* trig = m.ById(o->Int("trigger", -1));
      if (!trig || o->type == "decor") continue;
      auto& box = obj.AddComponent<BoxCollider2D>();
      box.isTrigger = true;
      box.size = trig->size;
      // Relative to the picture: one at (10, 4) with its trigger at (11, 5) gets the offset (1,
      // 1).
      box.offset = trig->position - o->position;
      if (o->type == "tree") {
        obj.AddComponent<TreeTransparent>();
      } else {
        obj.AddComponent<HouseTransparent>();
      }
    }
  }
}

void BuildSolids(Engine& engine, const TiledMap& m, GameObject& root) {
  GameObject& group = engine.CreateObject("Solids", &root.transform());
  for (const MapObject* o : m.OfLayer("碰撞")) {
    GameObject& obj = engine.CreateObject(o->name, &group.transform());
    obj.transform().SetPosition(Vec3(o->position));
    obj.AddComponent<BoxCollider2D>().size = o->size;
  }
}

// Markers go under a parent named after the map, so an arrival point's parent names its map.
void BuildMarkers(Engine& engine, const TiledMap& m, WorldMaps& out) {
  GameObject& group = engine.CreateObject(m.name);
  // Indexed by the map's key, though the parent object carries its name. A repeated marker name
  // keeps both objects, but lookups find the later one.
  auto& byName = out.markers[m.key];
  for (const MapObject* o : m.OfLayer("地点")) {
    GameObject& obj = engine.CreateObject(o->name, &group.transform());
    obj.transform().SetPosition(Vec3(o->position));
    byName[o->name] = &obj;
  }
}

void BuildExits(Engine& engine, const TiledMap& m, GameObject& root, WorldMaps& maps) {
  GameObject& group = engine.CreateObject("Exits", &root.transform());
  for (const MapObject* o : m.OfLayer("出口")) {
    if (o->type != "exit") continue;
    GameObject& obj = engine.CreateObject(o->name, &group.transform());
    obj.transform().SetPosition(Vec3(o->position));
    auto& box = obj.AddComponent<BoxCollider2D>();
    box.isTrigger = true;
    box.size = o->size;
    auto& exit = obj.AddComponent<MoveToNextMap>();
    std::string target = o->String("target_map");
    // A marker that is not found gives an empty handle and a log line; the exit is still built and
    // listed.
    exit.playerPosition = maps.Marker(target, o->String("target_arrival"));
    exit.cameraMaxPosition = maps.Marker(target, o->String("target_camera_max", "camera_max"));
    exit.cameraMinPosition = maps.Marker(target, o->String("target_camera_min", "camera_min"));
    maps.exits.emplace_back(&exit);
  }
}

// The NPCs stand at their spots, facing the way the map says.
void BuildNpcFigures(Engine& engine, const TiledMap& m, GameObject& root, WorldMaps& out) {
  auto npcs = m.OfLayer("NPC");
  if (npcs.empty()) return;
  GameObject& group = engine.CreateObject("NPC", &root.transform());
  static const std::map<std::string, int> rows = {
      {"down", 0}, {"left", 1}, {"right", 2}, {"up", 3}};
  for (const MapObject* o : npcs) {
    if (o->type != "npc") continue;
    GameObject& obj = engine.CreateObject(o->name, &group.transform());
    obj.transform().SetPosition(Vec3(o->position));
    auto frames = SpriteAssets::LoadSheet(o->String("sprite"), 32, 48, kPixelsPerUnit,
                                          FeetPivot(32, 48, 16, 45));
    auto row = rows.find(o->String("facing", "down"));
    // Counts two frames to a row and takes the first: "right" is row 2, so index 4. An unknown
    // facing falls back to row 0, and a sheet that is too short leaves the sprite unset.
    std::size_t index = static_cast<std::size_t>((row == rows.end() ? 0 : row->second) * 2);
    auto& sr = obj.AddComponent<SpriteRenderer>();
    if (index < frames.size()) sr.sprite = frames[index];
    sr.SetSortingLayerName("NPC");
    out.npcs[o->String("role", o->name)] = &obj;
  }
}

}  // namespace

// The anchor counts down from the top and the pivot up from the bottom, hence the flip: a 32 by 48
// frame with feet at (16, 45) gives (0.5, 0.0625).
Vec2 FeetPivot(int frameW, int frameH, int anchorX, int anchorY) {
  return {static_cast<float>(anchorX) / static_cast<float>(frameW),
          static_cast<float>(frameH - anchorY) / static_cast<float>(frameH)};
}

Ref<GameObject> WorldMaps::Marker(const std::string& mapKey, const std::string& name) const {
  auto m = markers.find(mapKey);
  if (m != markers.end()) {
    auto it = m->second.find(name);
    if (it != m->second.end()) return it->second;
  }
  Log::Error("the map " + mapKey + " has no marker " + name);
  return {};
}

WorldMaps BuildWorldMaps(Engine& engine, const std::vector<std::string>& keys) {
  WorldMaps out;
  // Loading ends before the first object is created, so a map that fails leaves no half-built
  // world behind.
  for (const auto& key : keys) {
    std::string error;
    auto m = LoadTiledMap(key, error);
    if (!m) {
      const std::string why = "map " + key + " not loaded: " + error;
      Log::Error(why);
      throw MapLoadError("the world cannot be built: " + why);
    }
    out.maps.push_back(std::move(*m));
  }
  for (const auto& m : out.maps) BuildMarkers(engine, m, out);
  // The builders may add to the marker, NPC and exit collections but must not change out.maps,
  // which this loop is walking.
  for (const auto& m : out.maps) {
    GameObject& root = engine.CreateObject("Map " + m.key);
    BuildTileLayers(engine, m, root);
    BuildPictures(engine, m, root);
    BuildSolids(engine, m, root);
    BuildExits(engine, m, root, out);
    BuildNpcFigures(engine, m, root, out);
  }
  return out;
}

}  // namespace q::scenes
