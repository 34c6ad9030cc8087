/*
 * Builds map rectangles in world units from a JSON file and finds the map under a position.
 * world_layout_for chooses the file, load reads it, and parse checks and converts its entries; a
 * failure travels up as an error text until world_layout_for throws it. A layout holds a rectangle
 * for each listed map, in file order: one bad entry refuses the whole file.
 */
#include "world_layout.hpp"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "log.hpp"

namespace quendrith::server {
namespace {

// A missing key, a value of another type such as a quoted "12", and a number that is not finite
// all give nullopt, so parse can test its four values together.
std::optional<double> finite_number(const nlohmann::json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<WorldLayout> WorldLayout::parse(std::string_view json, std::string& error) {
  // With exceptions off, the parser hands back a discarded value for bad JSON, which the next
  // check turns into an error text.
  const auto doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  const auto maps = doc.find("maps");
  if (maps == doc.end() || !maps->is_array() || maps->empty()) {
    error = "no \"maps\" list, or an empty one";
    return std::nullopt;
  }
  WorldLayout layout;
  for (std::size_t i = 0; i < maps->size(); ++i) {
    const auto& entry = (*maps)[i];
    const std::string which = "map " + std::to_string(i + 1);
    if (!entry.is_object()) {
      error = which + " is not an object";
      return std::nullopt;
    }
    const auto x = finite_number(entry, "x");
    const auto y = finite_number(entry, "y");
    const auto width = finite_number(entry, "width");
    const auto height = finite_number(entry, "height");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
      error = which + " needs numbers x and y and a positive width and height";
      return std::nullopt;
    }
    WorldMap map;
    // The name is optional: without a text here it stays empty and the map still counts.
    if (const auto name = entry.find("fileName"); name != entry.end() && name->is_string()) {
      map.name = name->get<std::string>();
    }
    // The file measures pixels with y down; the world measures units with y up.
    map.left = *x / kPixelsPerUnit;
    map.right = (*x + *width) / kPixelsPerUnit;
    // Flipping the sign makes bottom the smaller value, as map_at expects: y 64 and height 320
    // give top -2 and bottom -12.
    map.top = -*y / kPixelsPerUnit;
    map.bottom = -(*y + *height) / kPixelsPerUnit;
    layout.maps_.push_back(std::move(map));
  }
  return layout;
}

std::optional<WorldLayout> WorldLayout::load(const std::filesystem::path& path,
                                             std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto layout = parse(text.str(), error);
  if (!layout) error = path.string() + ": " + error;
  return layout;
}

std::optional<std::size_t> WorldLayout::map_at(double x, double y) const {
  for (std::size_t i = 0; i < maps_.size(); ++i) {
    const WorldMap& m = maps_[i];
    // On an edge shared by two maps the one listed first wins. A NaN coordinate fails these
    // comparisons and lies on no map.
    if (x >= m.left && x <= m.right && y >= m.bottom && y <= m.top) return i;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> default_world_paths(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> paths;
  // An empty path means the binary's place is unknown, which leaves only the source tree's folder.
  if (!executable.empty()) {
    paths.push_back((executable.parent_path() / QUENDRITH_INSTALLED_WORLD).lexically_normal());
  }
  paths.push_back(std::filesystem::path(QUENDRITH_SOURCE_ASSETS_DIR) / "maps" / "quendrith.world");
  return paths;
}

std::optional<WorldLayout> world_layout_for(const std::optional<std::string>& option) {
  std::filesystem::path path;
  if (option) {
    if (option->empty()) {
      log_info("position relay: no world layout; every client hears every player");
      return std::nullopt;
    }
    path = *option;
  } else {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    for (const auto& candidate :
         default_world_paths(error ? std::filesystem::path() : executable)) {
      // Reusing error is fine, as the list was built from its first value before the loop began.
      // This overload returns false on failure instead of throwing, so the search moves on.
      if (std::filesystem::exists(candidate, error)) {
        path = candidate;
        break;
      }
    }
    if (path.empty()) {
      log_warn(
          "position relay: no world file found (give one with --world); every client hears "
          "every player");
      return std::nullopt;
    }
  }
  std::string error;
  auto layout = WorldLayout::load(path, error);
  // The fallback to everyone hearing everyone is only for runs without a file; one that was chosen
  // but cannot be used stops here.
  if (!layout) throw std::runtime_error("world layout: " + error);
  log_info("position relay: " + std::to_string(layout->maps().size()) + " maps from " +
           path.string() + "; each client hears the players on its own map");
  return layout;
}

}  // namespace quendrith::server
