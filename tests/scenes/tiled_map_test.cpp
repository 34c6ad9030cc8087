// Reading maps: world coordinates of the three object shapes, broken files refused with a
// reason, and the shipped maps hanging together (every exit leads to markers that exist).
#include <gtest/gtest.h>

#include "scenes/tiled_map.hpp"

namespace {

using q::scenes::LoadTiledMap;
using q::scenes::ParseTiledMap;

const char* kSmallMap = R"({
  "orientation": "orthogonal", "width": 4, "height": 3, "tilewidth": 32, "tileheight": 32,
  "properties": [{"name": "name", "type": "string", "value": "小镇"},
                 {"name": "worldX", "type": "int", "value": 10},
                 {"name": "worldY", "type": "int", "value": 20}],
  "tilesets": [{"firstgid": 1, "image": "../sprites/tiles/tileset.png", "columns": 16}],
  "layers": [
    {"type": "tilelayer", "name": "地面", "width": 4, "height": 3,
     "data": [1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1]},
    {"type": "objectgroup", "name": "地点", "objects": [
      {"id": 1, "name": "birth_point", "type": "birth", "x": 64, "y": 32, "width": 0,
       "height": 0, "point": true},
      {"id": 2, "name": "exit", "type": "exit", "x": 0, "y": 0, "width": 64, "height": 32,
       "properties": [{"name": "target_map", "type": "string", "value": "field"},
                      {"name": "speed", "type": "float", "value": 0.5}]},
      {"id": 3, "name": "well", "type": "house", "x": 32, "y": 96, "width": 64, "height": 64,
       "gid": 193}]}]
})";

TEST(TiledMap, ObjectsLandInWorldUnitsWithYUp) {
  std::string error;
  auto m = ParseTiledMap("town", kSmallMap, error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->name, "小镇");
  EXPECT_EQ(m->tilesetImage, "sprites/tiles/tileset.png");
  ASSERT_EQ(m->tileLayers.size(), 1u);
  EXPECT_EQ(m->tileLayers[0].gids[11], 1);
  const auto* birth = m->Find("birth_point");
  ASSERT_NE(birth, nullptr);
  EXPECT_EQ(birth->position, q::Vec2(12, 19));  // a point: 64 px right, 32 px down
  const auto* exit = m->Find("exit");
  EXPECT_EQ(exit->position, q::Vec2(11, 19.5f));  // a rectangle: its centre
  EXPECT_EQ(exit->size, q::Vec2(2, 1));
  EXPECT_EQ(exit->String("target_map"), "field");
  EXPECT_FLOAT_EQ(exit->Float("speed"), 0.5f);
  EXPECT_EQ(exit->Int("missing", 7), 7);
  const auto* well = m->Find("well");
  EXPECT_TRUE(well->picture);
  EXPECT_EQ(well->position, q::Vec2(11, 17));  // a picture: its lower-left corner
}

TEST(TiledMap, BrokenFilesAreRefusedWithAReason) {
  struct Case {
    const char* json;
    const char* error;
  };
  for (Case c : {Case{"not json", "not JSON"},
                 Case{R"({"orientation": "isometric", "width": 2, "height": 2, "tilewidth": 32})",
                      "not an orthogonal map"},
                 Case{R"({"orientation": "orthogonal", "width": 0, "height": 2, "tilewidth": 32})",
                      "bad map size"},
                 Case{R"({"orientation": "orthogonal", "width": 2, "height": 2, "tilewidth": 32,
                          "layers": [{"type": "tilelayer", "name": "地面", "width": 2,
                                      "height": 2, "data": [1, 2, 3]}]})",
                      "tile layer 地面 has the wrong number of tiles"}}) {
    std::string error;
    EXPECT_FALSE(ParseTiledMap("x", c.json, error)) << c.json;
    EXPECT_EQ(error, c.error);
  }
  // Odd values inside an otherwise good map are read as defaults, not trusted.
  std::string error;
  auto m = ParseTiledMap("x", R"({"orientation": "orthogonal", "width": 1, "height": 1,
      "tilewidth": 32, "layers": [{"type": "objectgroup", "name": "地点", "objects": [
      {"id": "seven", "name": 5, "x": "far", "point": "yes",
       "properties": [{"name": "n", "value": "text"}]}]}]})",
                         error);
  ASSERT_TRUE(m) << error;
  ASSERT_EQ(m->objects.size(), 1u);
  EXPECT_EQ(m->objects[0].name, "");
  EXPECT_EQ(m->objects[0].Int("n", 3), 3);
  EXPECT_FALSE(m->objects[0].point);
}

TEST(TiledMap, EveryShippedExitLeadsToMarkersThatExist) {
  for (const char* key : {"town", "bamboo_forest", "pine_ridge", "dungeon"}) {
    std::string error;
    auto m = LoadTiledMap(key, error);
    ASSERT_TRUE(m) << key << ": " << error;
    EXPECT_NE(m->Find("camera_max"), nullptr) << key;
    EXPECT_NE(m->Find("camera_min"), nullptr) << key;
    for (const auto* exit : m->OfLayer("出口")) {
      std::string target = exit->String("target_map");
      auto t = LoadTiledMap(target, error);
      ASSERT_TRUE(t) << key << " → " << target << ": " << error;
      EXPECT_EQ(t->name, exit->String("target_name"));
      for (const char* field : {"target_arrival", "target_camera_max", "target_camera_min"})
        EXPECT_NE(t->Find(exit->String(field)), nullptr)
            << key << " " << exit->name << " " << field;
    }
  }
}

}  // namespace
