#include "scenes/tiled_map.hpp"

#include <array>
#include <limits>
#include <map>

#include "engine/services/storage.hpp"

namespace q::scenes {

namespace {
using nlohmann::json;

// Turns Tiled's list of name and value entries into a map. Malformed entries are skipped, and of
// two with the same name the later wins.
std::map<std::string, json> Properties(const json& owner) {
  std::map<std::string, json> out;
  auto it = owner.find("properties");
  if (it == owner.end() || !it->is_array()) return out;
  for (const auto& p : *it)
    if (p.is_object() && p.contains("name") && p["name"].is_string() && p.contains("value"))
      out[p["name"].get<std::string>()] = p["value"];
  return out;
}

// Numbers are range-checked before any cast: a value out of range reads as missing, like a
// value of the wrong type. Object coordinates stay well inside what the drawing code turns
// into whole pixels.
constexpr double kMaxPixels = 1 << 22;      // object coordinates and sizes
constexpr double kMaxWorldUnits = 1 << 19;  // a map's world corner
constexpr int kMaxTiles = 4096;             // a side of a map or a tile layer; a tile's pixels

std::optional<double> NumberIn(const json& v, double lo, double hi) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!(d >= lo && d <= hi)) return std::nullopt;  // NaN fails as well
  return d;
}

// A whole number (fractions cut toward zero) in [lo, hi], else the fallback.
int IntIn(const json& v, int fallback, double lo = std::numeric_limits<int>::min(),
          double hi = std::numeric_limits<int>::max()) {
  // Both limits of int are exact in a double, so a value that passes can be cast: 3.9 gives 3,
  // -3.9 gives -3 and 3e9 the fallback.
  auto d = NumberIn(v, lo, hi);
  return d ? static_cast<int>(*d) : fallback;
}

// Missing and unfit values both read as 0, so a caller can't tell them from a stored 0.
int Int(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() ? IntIn(*it, 0) : 0;
}

float Pixels(const json& j, const char* key) {
  auto it = j.find(key);
  auto d = it != j.end() ? NumberIn(*it, -kMaxPixels, kMaxPixels) : std::nullopt;
  return d ? static_cast<float>(*d) : 0.f;
}

std::string Str(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "../sprites/x.png" relative to the maps folder, as a path inside the content folder.
std::string ContentPath(std::string p) {
  // Searching back from position 0 tests the start only: "../sprites/x.png" becomes
  // "sprites/x.png", and "x.png" becomes "maps/x.png".
  if (p.rfind("../", 0) == 0) return p.substr(3);
  return "maps/" + p;
}
}  // namespace

std::string MapObject::String(const std::string& key, const std::string& fallback) const {
  auto it = properties.find(key);
  return it != properties.end() && it->second.is_string() ? it->second.get<std::string>()
                                                          : fallback;
}
int MapObject::Int(const std::string& key, int fallback) const {
  auto it = properties.find(key);
  return it != properties.end() ? IntIn(it->second, fallback) : fallback;
}
float MapObject::Float(const std::string& key, float fallback) const {
  auto it = properties.find(key);
  // A double past the range of float has no defined cast, so it yields the fallback.
  constexpr double kMax = std::numeric_limits<float>::max();
  auto d = it != properties.end() ? NumberIn(it->second, -kMax, kMax) : std::nullopt;
  return d ? static_cast<float>(*d) : fallback;
}

const MapObject* TiledMap::Find(std::string_view n) const {
  for (const auto& o : objects)
    if (o.name == n) return &o;
  return nullptr;
}
const MapObject* TiledMap::ById(int id) const {
  for (const auto& o : objects)
    if (o.id == id) return &o;
  return nullptr;
}
std::vector<const MapObject*> TiledMap::OfLayer(std::string_view layer) const {
  std::vector<const MapObject*> out;
  for (const auto& o : objects)
    if (o.layer == layer) out.push_back(&o);
  return out;
}

// Gives the zero-based tile within a tileset, or -1 for an empty cell or a tile outside the set.
// With firstGid 1 and 10 tiles, gid 5 gives 4 and gid 11 gives -1.
int TileIndex(int gid, int firstGid, std::size_t tileCount) {
  if (gid == 0) return -1;
  // In 64 bits: a gid and a first gid from a file may lie anywhere in int's range.
  const long long index = static_cast<long long>(gid) - firstGid;
  if (index < 0 || index > std::numeric_limits<int>::max()) return -1;
  return static_cast<std::size_t>(index) < tileCount ? static_cast<int>(index) : -1;
}

namespace {
// A tile of the corner set: its corners' terrains (0 none, else 1 + the colour's index), in the
// order top-left, top-right, bottom-right, bottom-left.
struct CornerTerrains {
  std::vector<std::string> names;
  std::map<int, std::array<int, 4>> tiles;
};

// The tileset's corner set (wang ids list edges and corners in turn, from the top edge
// clockwise: the corners are at the odd places).
void ReadCornerSet(const json& tileset, CornerTerrains& out) {
  for (const auto& ws : tileset.value("wangsets", json::array())) {
    if (!ws.is_object() || !out.names.empty()) continue;
    for (const auto& c : ws.value("colors", json::array()))
      out.names.push_back(c.is_object() ? Str(c, "name") : std::string());
    for (const auto& wt : ws.value("wangtiles", json::array())) {
      if (!wt.is_object()) continue;
      auto id = wt.find("tileid");
      auto wid = wt.find("wangid");
      if (id == wt.end() || !id->is_number_integer() || wid == wt.end() || !wid->is_array() ||
          wid->size() != 8)
        continue;
      const int tile = IntIn(*id, -1);
      if (tile < 0) continue;
      std::array<int, 4> corners{};
      constexpr std::size_t kPlace[4] = {7, 1, 3, 5};  // TL, TR, BR, BL
      for (std::size_t k = 0; k < 4; ++k) {
        const json& v = (*wid)[kPlace[k]];
        const int colour = v.is_number_integer() ? IntIn(v, 0) : 0;
        corners[k] =
            colour > 0 && static_cast<std::size_t>(colour) <= out.names.size() ? colour : 0;
      }
      out.tiles[tile] = corners;
    }
  }
}

// Each tile's terrain: a tile of the corner set has the one on most of its corners. A plain
// tile (outside the set, one terrain all over) has the terrain of the corners it shares with
// tiles of the set beside it on the ground layer, by a vote over the map.
void FillTerrains(TiledMap& m, const CornerTerrains& set) {
  for (const auto& [tile, corners] : set.tiles) {
    int count[16] = {}, best = 0;
    for (int c : corners)
      if (c > 0 && c < 16 && ++count[c] > count[best]) best = c;
    if (best > 0) m.tileTerrain.emplace(tile, set.names[static_cast<std::size_t>(best - 1)]);
  }
  const TileLayer* ground = nullptr;
  for (const TileLayer& t : m.tileLayers)
    if (t.name == "地面") ground = &t;
  if (!ground || set.tiles.empty()) return;
  const int w = ground->width, h = ground->height;
  auto tileAt = [&](int r, int c) {
    if (r < 0 || c < 0 || r >= h || c >= w) return -1;
    return TileIndex(ground->gids[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(c)],
                     m.firstTileGid, std::numeric_limits<std::size_t>::max());
  };
  // Neighbour offset, then which of its corners touch ours.
  struct Side {
    int dr, dc;
    int theirs[2];
  };
  constexpr Side kSides[] = {{0, 1, {0, 3}}, {0, -1, {1, 2}}, {-1, 0, {3, 2}}, {1, 0, {0, 1}}};
  std::map<int, std::map<int, int>> votes;  // plain tile -> colour -> count
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const int tile = tileAt(r, c);
      if (tile < 0 || set.tiles.count(tile)) continue;
      for (const Side& s : kSides) {
        auto n = set.tiles.find(tileAt(r + s.dr, c + s.dc));
        if (n == set.tiles.end()) continue;
        for (int k : s.theirs)
          if (int colour = n->second[static_cast<std::size_t>(k)]; colour > 0)
            ++votes[tile][colour];
      }
    }
  for (const auto& [tile, byColour] : votes) {
    int best = 0, most = 0;
    for (const auto& [colour, n] : byColour)
      if (n > most) most = n, best = colour;
    if (best > 0) m.tileTerrain.emplace(tile, set.names[static_cast<std::size_t>(best - 1)]);
  }
}
}  // namespace

std::string TiledMap::TerrainAt(Vec2 world) const {
  if (tileLayers.empty()) return {};
  const TileLayer* layer = &tileLayers.front();
  for (const TileLayer& t : tileLayers)
    if (t.name == "地面") layer = &t;
  const TileLayer& ground = *layer;
  const float col = world.x - static_cast<float>(worldX);
  const float row = static_cast<float>(worldY) - world.y;
  if (col < 0 || row < 0 || col >= static_cast<float>(ground.width) ||
      row >= static_cast<float>(ground.height))
    return {};
  const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(ground.width) +
                        static_cast<std::size_t>(col);
  if (i >= ground.gids.size()) return {};
  const int tile = TileIndex(ground.gids[i], firstTileGid, std::numeric_limits<std::size_t>::max());
  auto it = tileTerrain.find(tile);
  return it != tileTerrain.end() ? it->second : std::string();
}

std::optional<TiledMap> ParseTiledMap(std::string_view key, std::string_view text,
                                      std::string& error) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return error = "not JSON", std::nullopt;
  if (Str(j, "orientation") != "orthogonal") return error = "not an orthogonal map", std::nullopt;
  TiledMap m;
  m.key = key;
  m.width = Int(j, "width");
  m.height = Int(j, "height");
  m.tileWidth = Int(j, "tilewidth");
  if (m.width <= 0 || m.height <= 0 || m.width > kMaxTiles || m.height > kMaxTiles ||
      m.tileWidth <= 0 || m.tileWidth > kMaxTiles)
    return error = "bad map size", std::nullopt;
  auto props = Properties(j);
  auto worldProp = [&](const char* k, int fallback) {
    auto it = props.find(k);
    return it != props.end() ? IntIn(it->second, fallback, -kMaxWorldUnits, kMaxWorldUnits)
                             : fallback;
  };
  m.worldX = worldProp("worldX", 0);
  m.worldY = worldProp("worldY", m.height);
  auto nameIt = props.find("name");
  m.name = nameIt != props.end() && nameIt->second.is_string() ? nameIt->second.get<std::string>()
                                                               : std::string(key);
  const float ppu = static_cast<float>(m.tileWidth);

  CornerTerrains corners;
  for (const auto& ts : j.value("tilesets", json::array())) {
    if (ts.contains("image") && ts["image"].is_string() && m.tilesetImage.empty()) {
      m.tilesetImage = ContentPath(ts["image"].get<std::string>());
      m.tilesetColumns = Int(ts, "columns");
      m.firstTileGid = Int(ts, "firstgid");
      ReadCornerSet(ts, corners);
    }
  }

  auto toWorld = [&](float px, float py) {
    return Vec2{static_cast<float>(m.worldX) + px / ppu, static_cast<float>(m.worldY) - py / ppu};
  };
  for (const auto& layer : j.value("layers", json::array())) {
    std::string type = Str(layer, "type");
    std::string lname = Str(layer, "name");
    if (type == "tilelayer") {
      TileLayer t{lname, Int(layer, "width"), Int(layer, "height"), {}};
      if (t.width < 0 || t.height < 0 || t.width > kMaxTiles || t.height > kMaxTiles)
        return error = "tile layer " + lname + " has a bad size", std::nullopt;
      auto data = layer.find("data");
      if (data == layer.end() || !data->is_array() ||
          data->size() != static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height))
        return error = "tile layer " + lname + " has the wrong number of tiles", std::nullopt;
      t.gids.reserve(data->size());
      for (const auto& g : *data) t.gids.push_back(g.is_number_integer() ? IntIn(g, 0) : 0);
      m.tileLayers.push_back(std::move(t));
    } else if (type == "objectgroup") {
      for (const auto& o : layer.value("objects", json::array())) {
        MapObject mo;
        mo.id = Int(o, "id");
        mo.name = Str(o, "name");
        mo.type = Str(o, "type");
        if (mo.type.empty()) mo.type = Str(o, "class");
        mo.layer = lname;
        auto pointIt = o.find("point");
        mo.point = pointIt != o.end() && pointIt->is_boolean() && pointIt->get<bool>();
        mo.picture = o.contains("gid");
        float x = Pixels(o, "x"), y = Pixels(o, "y"), w = Pixels(o, "width"),
              h = Pixels(o, "height");
        mo.size = {w / ppu, h / ppu};
        if (mo.point || mo.picture) {
          mo.position = toWorld(x, y);
        } else {
          mo.position = toWorld(x + w / 2, y + h / 2);
        }
        mo.properties = Properties(o);
        m.objects.push_back(std::move(mo));
      }
    }
  }
  FillTerrains(m, corners);
  return m;
}

std::optional<TiledMap> LoadTiledMap(std::string_view key, std::string& error) {
  auto text = Storage::LoadTextAsset("maps/" + std::string(key) + ".tmj");
  // The error text tells a missing file from one that was read but refused.
  if (!text) return error = "missing map " + std::string(key), std::nullopt;
  return ParseTiledMap(key, *text, error);
}

}  // namespace q::scenes
