#pragma once
// The content data the scenes are built from: scene values (assets/scenes/*.json) and the
// pictures of the sprite catalogue (assets/sprites/catalog.json: nine-slice borders, frames).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/render/sprite.hpp"

namespace q::scenes {

// The values of one scene; an empty object (and a log line) when the file is missing or broken.
nlohmann::json LoadSceneValues(std::string_view name);

// A picture under assets/sprites/, with the nine-slice borders the catalogue gives it.
Sprite Picture(std::string_view path);

// The catalogue entry of a picture (empty when it has none).
const nlohmann::json& CatalogEntry(std::string_view path);

// Reads a value with a fallback when it is missing or of another type.
template <class T>
T Value(const nlohmann::json& j, const char* key, T fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
}

}  // namespace q::scenes
