// Where the maps lie in the world: read from the world file that the maps are authored with
// (assets/maps/quendrith.world), so that the relay can tell which map a position is on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendrith::server {

// One map's rectangle in world units (1 unit = 32 px, y up).
struct WorldMap {
  std::string name;  // the map's file name
  double left = 0;
  double bottom = 0;
  double right = 0;
  double top = 0;
};

class WorldLayout {
 public:
  static constexpr double kPixelsPerUnit = 32;

  // The world file's JSON: "maps" with x, y (top-left corner, y down), width and height in
  // pixels. Nullopt with `error` set unless every map has a positive finite size.
  static std::optional<WorldLayout> parse(std::string_view json, std::string& error);
  static std::optional<WorldLayout> load(const std::filesystem::path& path, std::string& error);

  // The first map whose rectangle holds (x, y), edges included; nullopt between maps.
  std::optional<std::size_t> map_at(double x, double y) const;
  const std::vector<WorldMap>& maps() const { return maps_; }

 private:
  std::vector<WorldMap> maps_;
};

// Where the server looks for the world file when no path is given, in this order: the data
// folder of an installed server (share/quendrith/maps beside the binary's bin/), then the
// assets folder of the source tree the server was built from.
std::vector<std::filesystem::path> default_world_paths(const std::filesystem::path& executable);

// The layout the relay uses for the --world option: nullopt for an empty path (every client
// hears every player) and for no option when no default file exists (logged as a warning).
// Throws std::runtime_error when a given file, or a default file that exists, cannot be read.
std::optional<WorldLayout> world_layout_for(const std::optional<std::string>& option);

}  // namespace quendrith::server
