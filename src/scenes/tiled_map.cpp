#include "scenes/tiled_map.hpp"

#include "engine/services/storage.hpp"

namespace q::scenes {

namespace {
using nlohmann::json;

std::map<std::string, json> Properties(const json& owner) {
  std::map<std::string, json> out;
  auto it = owner.find("properties");
  if (it == owner.end() || !it->is_array()) return out;
  for (const auto& p : *it)
    if (p.is_object() && p.contains("name") && p["name"].is_string() && p.contains("value"))
      out[p["name"].get<std::string>()] = p["value"];
  return out;
}

float Num(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : 0.f;
}

std::string Str(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "../sprites/x.png" relative to the maps folder, as a path inside the content folder.
std::string ContentPath(std::string p) {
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
  return it != properties.end() && it->second.is_number() ? it->second.get<int>() : fallback;
}
float MapObject::Float(const std::string& key, float fallback) const {
  auto it = properties.find(key);
  return it != properties.end() && it->second.is_number() ? it->second.get<float>() : fallback;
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

std::optional<TiledMap> ParseTiledMap(std::string_view key, std::string_view text,
                                      std::string& error) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return error = "not JSON", std::nullopt;
  if (Str(j, "orientation") != "orthogonal") return error = "not an orthogonal map", std::nullopt;
  TiledMap m;
  m.key = key;
  m.width = static_cast<int>(Num(j, "width"));
  m.height = static_cast<int>(Num(j, "height"));
  m.tileWidth = static_cast<int>(Num(j, "tilewidth"));
  if (m.width <= 0 || m.height <= 0 || m.width > 4096 || m.height > 4096 || m.tileWidth <= 0)
    return error = "bad map size", std::nullopt;
  auto props = Properties(j);
  auto intProp = [&](const char* k, int fallback) {
    auto it = props.find(k);
    return it != props.end() && it->second.is_number() ? it->second.get<int>() : fallback;
  };
  m.worldX = intProp("worldX", 0);
  m.worldY = intProp("worldY", m.height);
  auto nameIt = props.find("name");
  m.name = nameIt != props.end() && nameIt->second.is_string() ? nameIt->second.get<std::string>()
                                                               : std::string(key);
  const float ppu = static_cast<float>(m.tileWidth);

  for (const auto& ts : j.value("tilesets", json::array())) {
    if (ts.contains("image") && ts["image"].is_string() && m.tilesetImage.empty()) {
      m.tilesetImage = ContentPath(ts["image"].get<std::string>());
      m.tilesetColumns = static_cast<int>(Num(ts, "columns"));
      m.firstTileGid = static_cast<int>(Num(ts, "firstgid"));
    }
  }

  auto toWorld = [&](float px, float py) {
    return Vec2{static_cast<float>(m.worldX) + px / ppu, static_cast<float>(m.worldY) - py / ppu};
  };
  for (const auto& layer : j.value("layers", json::array())) {
    std::string type = Str(layer, "type");
    std::string lname = Str(layer, "name");
    if (type == "tilelayer") {
      TileLayer t{
          lname, static_cast<int>(Num(layer, "width")), static_cast<int>(Num(layer, "height")), {}};
      auto data = layer.find("data");
      if (data == layer.end() || !data->is_array() ||
          data->size() != static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height))
        return error = "tile layer " + lname + " has the wrong number of tiles", std::nullopt;
      t.gids.reserve(data->size());
      for (const auto& g : *data) t.gids.push_back(g.is_number_integer() ? g.get<int>() : 0);
      m.tileLayers.push_back(std::move(t));
    } else if (type == "objectgroup") {
      for (const auto& o : layer.value("objects", json::array())) {
        MapObject mo;
        mo.id = static_cast<int>(Num(o, "id"));
        mo.name = Str(o, "name");
        mo.type = Str(o, "type");
        if (mo.type.empty()) mo.type = Str(o, "class");
        mo.layer = lname;
        auto pointIt = o.find("point");
        mo.point = pointIt != o.end() && pointIt->is_boolean() && pointIt->get<bool>();
        mo.picture = o.contains("gid");
        float x = Num(o, "x"), y = Num(o, "y"), w = Num(o, "width"), h = Num(o, "height");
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
  return m;
}

std::optional<TiledMap> LoadTiledMap(std::string_view key, std::string& error) {
  auto text = Storage::LoadTextAsset("maps/" + std::string(key) + ".tmj");
  if (!text) return error = "missing map " + std::string(key), std::nullopt;
  return ParseTiledMap(key, *text, error);
}

}  // namespace q::scenes
