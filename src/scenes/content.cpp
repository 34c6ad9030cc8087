/*
 * Reads scene and sprite data from JSON assets. A missing or broken file is logged and becomes an
 * empty object, so callers can look up keys without a null test.
 */
#include "scenes/content.hpp"

#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"

namespace q::scenes {

namespace {
nlohmann::json ReadJson(std::string_view path) {
  auto text = Storage::LoadTextAsset(path);
  if (!text) {
    Log::Error("content file missing: " + std::string(path));
    return nlohmann::json::object();
  }
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error("content file is not a JSON object: " + std::string(path));
    return nlohmann::json::object();
  }
  return j;
}
}  // namespace

nlohmann::json LoadSceneValues(std::string_view name) {
  return ReadJson("scenes/" + std::string(name) + ".json");
}

const nlohmann::json& CatalogEntry(std::string_view path) {
  // Read once, at the first call, and kept for the whole run, as is `empty`; returned references
  // therefore stay valid.
  static const nlohmann::json catalog = ReadJson("sprites/catalog.json");
  static const nlohmann::json empty = nlohmann::json::object();
  auto it = catalog.find(std::string(path));
  return it == catalog.end() ? empty : *it;
}

Sprite Picture(std::string_view path) {
  const auto& entry = CatalogEntry(path);
  auto slice = entry.find("slice");
  std::string full = "sprites/" + std::string(path);
  if (slice != entry.end() && slice->is_array() && slice->size() == 4) {
    // The catalogue lists the borders as left, top, right, bottom.
    auto b = slice->get<std::vector<float>>();
    // LoadSliced takes left, bottom, right, top: a slice [1,2,3,4] is passed as 1, 4, 3, 2.
    return SpriteAssets::LoadSliced(full, b[0], b[3], b[2], b[1]);
  }
  return SpriteAssets::Load(full);
}

}  // namespace q::scenes
