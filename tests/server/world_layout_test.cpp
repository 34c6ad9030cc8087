/*
 * Exercises the world layout against the shipped map files, against broken JSON and through the
 * lookup of the default file. The shipped world is first probed with positions, then compared with
 * each map's own data, so moving or resizing a map means updating the world file and these numbers
 * together. Loading reports failure through an error string, while the lookup by option throws for
 * a named file it cannot load.
 */
#include "world_layout.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quendrith::server {
namespace {

const std::filesystem::path kMaps = std::filesystem::path(QUENDRITH_TEST_ASSETS_DIR) / "maps";

// Throws rather than asserts, because gtest's fatal assertions only work in functions returning
// void; the exception still fails the calling test and carries the loader's message.
WorldLayout shipped() {
  std::string error;
  auto layout = WorldLayout::load(kMaps / "quendrith.world", error);
  if (!layout) throw std::runtime_error(error);
  return *layout;
}

TEST(ServerWorldLayout, ShippedWorldPlacesPositionsOnTheirMaps) {
  const WorldLayout world = shipped();
  ASSERT_EQ(world.maps().size(), 4u);
  struct Case {
    double x, y;
    std::optional<std::size_t> map;
  };
  // The expected value is an index into maps(), so the order of maps in the world file matters.
  // Edges are inclusive: x = 60 is still in the town, 60.01 is in no map.
  const std::vector<Case> cases = {
      {30, 20, 0},  // the town
      {0, 0, 0},
      {60, 40, 0},                // its corners belong to it
      {60.01, 20, std::nullopt},  // the gap east of the town
      {30, -0.01, std::nullopt},
      {30, 40.01, std::nullopt},
      {100, 39.5, 1},
      {170, 0.5, 2},
      {234, 20, 3},  // the dungeon, which is lower than the others
      {234, 3.99, std::nullopt},
      {234, 36.01, std::nullopt},
      {-1e9, 1e9, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(world.map_at(c.x, c.y), c.map) << c.x << ", " << c.y;
}

// The relay and the client must agree on where each map lies: the world file against the maps'
// own worldX, worldY and size.
TEST(ServerWorldLayout, WorldFileAgreesWithTheMaps) {
  const WorldLayout world = shipped();
  for (const auto& map : world.maps()) {
    std::ifstream in(kMaps / map.name);
    ASSERT_TRUE(in) << map.name;
    const auto tiled = nlohmann::json::parse(in);
    double world_x = 0, world_y = 0;
    for (const auto& p : tiled["properties"]) {
      if (p["name"] == "worldX") world_x = p["value"].get<double>();
      if (p["name"] == "worldY") world_y = p["value"].get<double>();
    }
    // Tile size in world units. With 32-pixel tiles and 16 pixels per unit, say, it would be 2,
    // and 30 tiles would span 60 units. The height check below uses it too, which presumes square
    // tiles.
    const double tile = tiled["tilewidth"].get<double>() / WorldLayout::kPixelsPerUnit;
    EXPECT_EQ(map.left, world_x) << map.name;
    EXPECT_EQ(map.top, world_y) << map.name;
    EXPECT_EQ(map.right - map.left, tiled["width"].get<double>() * tile) << map.name;
    // Y grows upwards, so worldY is the top edge and the height is top minus bottom. The
    // comparison is exact, with no tolerance for rounding.
    EXPECT_EQ(map.top - map.bottom, tiled["height"].get<double>() * tile) << map.name;
  }
}

TEST(ServerWorldLayout, RefusesMalformedFiles) {
  // One bad entry refuses the whole file, even beside a valid one. 1e999 is too large for a
  // double.
  for (const std::string text : {
           "",
           "[]",
           "{}",
           R"({"maps": []})",
           R"({"maps": [1]})",
           R"({"maps": [{"x": 0, "y": 0, "width": 10}]})",
           R"({"maps": [{"x": 0, "y": 0, "width": 0, "height": 10}]})",
           R"({"maps": [{"x": 0, "y": 0, "width": 10, "height": -1}]})",
           R"({"maps": [{"x": "0", "y": 0, "width": 10, "height": 10}]})",
           R"({"maps": [{"x": 0, "y": 0, "width": 10, "height": 10}, {"x": 5}]})",
           R"({"maps": [{"x": 0, "y": 0, "width": 1e999, "height": 10}]})",
       }) {
    // Fresh for each text, so a message left from the previous one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(WorldLayout::parse(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  EXPECT_FALSE(WorldLayout::load("/nonexistent/quendrith.world", error));
  EXPECT_NE(error.find("/nonexistent/quendrith.world"), std::string::npos);
}

TEST(ServerWorldLayout, WhereTheServerLooksForTheWorld) {
  const auto paths = default_world_paths("/opt/quendrith/bin/quendrith-server");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], "/opt/quendrith/share/quendrith/maps/quendrith.world");
  EXPECT_EQ(paths[1], kMaps / "quendrith.world");
  EXPECT_EQ(default_world_paths("").size(), 1u);

  // No option: found in the source tree, since this test does not run from an installed place.
  const auto found = world_layout_for(std::nullopt);
  // No option searches the default paths, an empty option yields no layout, and a named file that
  // cannot be loaded throws instead of falling back to the defaults.
  ASSERT_TRUE(found);
  EXPECT_EQ(found->maps().size(), 4u);
  EXPECT_FALSE(world_layout_for(std::string()));
  EXPECT_THROW(world_layout_for(std::string("/nonexistent/quendrith.world")), std::runtime_error);
}

}  // namespace
}  // namespace quendrith::server
