// Reading maps: world coordinates of the three object shapes, the ground's terrain, broken
// files refused with a reason, and the shipped maps hanging together (every exit leads to
// markers that exist).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "scenes/tiled_map.hpp"

namespace {

using q::scenes::LoadTiledMap;
using q::scenes::ParseTiledMap;

// Feeds maps written as JSON text to the parser, and the game's own maps to the loader, and checks
// what comes out. Either call gives a map or, when it refuses, nothing and a reason in the error
// string. Files count pixels with y down from the map's top-left corner; the map read from them
// counts tiles with y up, and its worldX and worldY say where that corner lies. The tests share no
// state: the broken and extreme maps stand next to the checks that use them.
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

// The corner is at (10, 20) and a tile is 32 px. The exit's 64 by 32 px are 2 by 1 units, so its
// centre is (10 + 1, 20 - 0.5). The well's y of 96 px is already its lower edge, which gives 20 -
// 3 = 17.
TEST(TiledMap, ObjectsLandInWorldUnitsWithYUp) {
  std::string error;
  auto m = ParseTiledMap("town", kSmallMap, error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->name, "小镇");
  // The leading "../" of the file's path is dropped.
  EXPECT_EQ(m->tilesetImage, "sprites/tiles/tileset.png");
  ASSERT_EQ(m->tileLayers.size(), 1u);
  // Cells run row by row from the top: index 11 is 2 * 4 + 3, the last cell of the third row.
  EXPECT_EQ(m->tileLayers[0].gids[11], 1);
  const auto* birth = m->Find("birth_point");
  ASSERT_NE(birth, nullptr);
  EXPECT_EQ(birth->position, q::Vec2(12, 19));  // a point: 64 px right, 32 px down
  const auto* exit = m->Find("exit");
  EXPECT_EQ(exit->position, q::Vec2(11, 19.5f));  // a rectangle: its centre
  EXPECT_EQ(exit->size, q::Vec2(2, 1));
  EXPECT_EQ(exit->String("target_map"), "field");
  EXPECT_FLOAT_EQ(exit->Float("speed"), 0.5f);
  // A property the object lacks gives the caller's fallback.
  EXPECT_EQ(exit->Int("missing", 7), 7);
  const auto* well = m->Find("well");
  EXPECT_TRUE(well->picture);
  EXPECT_EQ(well->position, q::Vec2(11, 17));  // a picture: its lower-left corner
}

// Tiles 0, 1 and 6 are plain; 2 is grass on the left and paving on the right, 4 is paving but
// for its top-left corner, 3 names a colour the set lacks, 5 is cut short. The top row: plain,
// the transition, plain; the bottom row: the lacking colour, mostly paving, plain.
const char* kTerrainMap = R"({
  "orientation": "orthogonal", "width": 3, "height": 2, "tilewidth": 32, "tileheight": 32,
  "properties": [{"name": "worldX", "type": "int", "value": 0},
                 {"name": "worldY", "type": "int", "value": 2}],
  "tilesets": [{"firstgid": 1, "image": "t.png", "columns": 4, "wangsets": [{
    "name": "地形", "type": "corner",
    "colors": [{"name": "草地"}, {"name": "石板"}],
    "wangtiles": [{"tileid": 2, "wangid": [0, 2, 0, 2, 0, 1, 0, 1]},
                  {"tileid": 3, "wangid": [0, 9, 0, 9, 0, 9, 0, 9]},
                  {"tileid": 4, "wangid": [0, 2, 0, 2, 0, 2, 0, 1]},
                  {"tileid": 5, "wangid": [0, 1, 0]}]}]}],
  "layers": [{"type": "tilelayer", "name": "地面", "width": 3, "height": 2,
              "data": [1, 3, 2, 4, 5, 7]}]
})";

// The first gid is 1, so a tile's id is its gid less one: the top row holds tiles 0, 2, 1 and the
// bottom row 3, 4, 6. A wangid's corners are its second, fourth, sixth and eighth numbers,
// clockwise from the top right, and colours count from 1. Tile 2 therefore has 2, 2 on its right
// and 1, 1 on its left.
TEST(TiledMap, TheGroundsTerrainComesFromTheCornerSetAndTheTilesBesideIt) {
  std::string error;
  auto m = ParseTiledMap("field", kTerrainMap, error);
  ASSERT_TRUE(m) << error;
  // The map covers x from 0 to 3 and y from 0 to 2, so this point is in the top-left cell.
  EXPECT_EQ(m->TerrainAt({0.5f, 1.5f}), "草地") << "plain, beside the transition's grass side";
  EXPECT_EQ(m->TerrainAt({1.5f, 0.5f}), "石板") << "three corners of four";
  EXPECT_EQ(m->TerrainAt({2.5f, 1.5f}), "石板") << "plain, beside the transition's paving side";
  // Tile 3 asks for colour 9 of a set with two. It must give no terrain, not read past the list.
  EXPECT_EQ(m->TerrainAt({0.5f, 0.5f}), "") << "a colour the set does not have";
  EXPECT_EQ(m->TerrainAt({2.5f, 0.5f}), "石板") << "plain, beside the mostly paving tile";
  EXPECT_EQ(m->TerrainAt({3.5f, 1.5f}), "") << "off the map";
  // Above the top edge, which is at y = 2.
  EXPECT_EQ(m->TerrainAt({0.5f, 2.5f}), "");
}

// Apart from the first, each text is sound JSON with one telling defect, and the exact message
// shows which check caught it. The last has three gids for 2 * 2 cells.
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
  // The map has no tileset, no tile height and no tile layer, and is still accepted.
  ASSERT_TRUE(m) << error;
  ASSERT_EQ(m->objects.size(), 1u);
  EXPECT_EQ(m->objects[0].name, "");
  EXPECT_EQ(m->objects[0].Int("n", 3), 3);
  EXPECT_FALSE(m->objects[0].point);
}

// Numbers no int or float holds, or that would place objects past what can be drawn, read as
// missing; sizes that cannot be are refused. Nothing is cast out of range on the way.
TEST(TiledMap, ExtremeNumbersAreRangeCheckedBeforeUse) {
  struct Refused {
    const char* header;  // the map's size fields
    const char* layer;   // a tile layer, or none
    const char* error;
  };
  // Each number sits just past a limit or far beyond it: -2147483649 is one below the smallest
  // int, 4097 one above the largest size allowed, and 1e400 is more than a double holds, so the
  // JSON reader itself refuses it. The -1 by -1 layer multiplies to 1, which matches its single
  // gid, so the sizes must be checked before their product. A layer width of 1e30 does not count
  // as a size, and one gid is then the wrong number.
  for (Refused c : {
           Refused{R"("width": 1e30, "height": 2, "tilewidth": 32)", "", "bad map size"},
           Refused{R"("width": -2147483649, "height": 2, "tilewidth": 32)", "", "bad map size"},
           Refused{R"("width": 2, "height": 4097, "tilewidth": 32)", "", "bad map size"},
           Refused{R"("width": 2, "height": 2, "tilewidth": 1e30)", "", "bad map size"},
           Refused{R"("width": 2, "height": 2, "tilewidth": 32, "x": NaN)", "", "not JSON"},
           Refused{R"("width": 2, "height": 2, "tilewidth": 1e400)", "", "not JSON"},
           // -1 by -1 tiles once passed as one tile.
           Refused{R"("width": 2, "height": 2, "tilewidth": 32)",
                   R"({"type": "tilelayer", "name": "地面", "width": -1, "height": -1,
                       "data": [1]})",
                   "tile layer 地面 has a bad size"},
           Refused{R"("width": 2, "height": 2, "tilewidth": 32)",
                   R"({"type": "tilelayer", "name": "地面", "width": 1e30, "height": 1,
                       "data": [1]})",
                   "tile layer 地面 has the wrong number of tiles"},
       }) {
    // The header is only the fields, without a closing brace, so the layers can follow it. An
    // empty layer text leaves an empty list.
    const std::string json = std::string(R"({"orientation": "orthogonal", )") + c.header +
                             R"(, "layers": [)" + c.layer + "]}";
    std::string error;
    EXPECT_FALSE(ParseTiledMap("x", json, error)) << json;
    EXPECT_EQ(error, c.error) << json;
  }

  std::string error;
  // One map with as many odd numbers as it can hold and still be accepted: its own size and its
  // layer's size are good, the rest is read field by field.
  auto m = ParseTiledMap("x", R"({"orientation": "orthogonal", "width": 4, "height": 2,
      "tilewidth": 32,
      "properties": [{"name": "worldX", "value": 1e30}, {"name": "worldY", "value": 2147483647}],
      "tilesets": [{"firstgid": 1e30, "image": "t.png", "columns": -1e30}],
      "layers": [
        {"type": "tilelayer", "name": "地面", "width": 4, "height": 2,
         "data": [-2147483648, 2147483647, 2147483648, 18446744073709551615, -1, 1e30, 0, 7]},
        {"type": "objectgroup", "name": "地点", "objects": [
          {"id": 1e30, "name": "far", "x": 1e30, "y": -1e30, "width": 3.4e38, "height": 3.4e38,
           "properties": [{"name": "i", "value": 1e30}, {"name": "f", "value": 1e300},
                          {"name": "big", "value": 4294967296}, {"name": "cut", "value": 2.9},
                          {"name": "low", "value": -2147483648}]},
          {"id": 2, "name": "edge", "x": 4194304, "y": -4194304, "width": 64, "height": 32}]}]})",
                         error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->worldX, 0);  // out of range: the defaults
  // The default is the map's height, 2 here, which puts the map's lower edge at y = 0.
  EXPECT_EQ(m->worldY, 2);
  EXPECT_EQ(m->firstTileGid, 0);
  EXPECT_EQ(m->tilesetColumns, 0);
  EXPECT_EQ(m->tileLayers[0].gids,
            (std::vector<int>{INT_MIN, INT_MAX, 0, 0, -1, 0, 0, 7}));  // beyond int: empty
  const auto* far = m->Find("far");
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->id, 0);
  // Both coordinates and both sizes read as 0, so the centre of the empty rectangle is the corner
  // (0, 2).
  EXPECT_EQ(far->position, q::Vec2(0, 2));  // at the map's corner, not at infinity
  EXPECT_EQ(far->size, q::Vec2(0, 0));
  // 1e30 does not fit an int but does fit a float, so the same property gives the fallback here
  // and its value when asked for as a float below.
  EXPECT_EQ(far->Int("i", 5), 5);
  EXPECT_EQ(far->Float("f", 0.5f), 0.5f);
  // 4294967296 is 2 to the 32nd; cut to 32 bits it would read as 0 and not as the fallback.
  EXPECT_EQ(far->Int("big", 5), 5);
  // A fraction is cut off, not rounded.
  EXPECT_EQ(far->Int("cut", 5), 2);
  EXPECT_EQ(far->Int("low", 5), INT_MIN);
  EXPECT_EQ(far->Float("i", 0.5f), 1e30f);
  const auto* edge = m->Find("edge");
  ASSERT_NE(edge, nullptr);  // the farthest a coordinate may lie
  // 4194304 / 32 is 131072. Half the width adds 1 to x, and half the height takes 0.5 from y,
  // which starts from the default corner at y = 2.
  EXPECT_EQ(edge->position, q::Vec2(131072 + 1, 2 + 131072 - 0.5f));
  for (const auto& o : m->objects)
    EXPECT_TRUE(std::isfinite(o.position.x) && std::isfinite(o.position.y)) << o.name;
}

// The index is the gid less the first gid when that lies from 0 up to the number of tiles, else
// -1. The subtraction needs more than 32 bits: INT_MIN less INT_MAX would wrap round to 1, which
// looks like a good index. Gid 0 means an empty cell even when the first gid is 0 and the
// difference would be in range.
TEST(TiledMap, TileIndexHoldsAnyGidAndFirstGid) {
  struct Case {
    int gid, firstGid;
    std::size_t tiles;
    int index;
  };
  for (Case c :
       {Case{0, 1, 192, -1}, Case{1, 1, 192, 0}, Case{192, 1, 192, 191}, Case{193, 1, 192, -1},
        Case{-1, 1, 192, -1}, Case{INT_MIN, 1, 192, -1}, Case{INT_MAX, 1, 192, -1},
        Case{INT_MAX, INT_MIN, 192, -1}, Case{INT_MIN, INT_MAX, 192, -1}, Case{5, INT_MIN, 192, -1},
        Case{INT_MIN + 3, INT_MIN, 192, 3}, Case{INT_MAX, INT_MAX, 1, 0}, Case{0, 0, 192, -1},
        Case{3, 1, 0, -1}}) {
    EXPECT_EQ(q::scenes::TileIndex(c.gid, c.firstGid, c.tiles), c.index)
        << c.gid << " from " << c.firstGid << " of " << c.tiles;
  }
}

TEST(TiledMap, EveryShippedExitLeadsToMarkersThatExist) {
  // A map outside this list is loaded only when an exit leads to it, and its own exits are not
  // followed; a new map belongs here.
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
      // These properties hold names of markers in the target map, so they are looked up there and
      // not in the map the exit stands in.
      for (const char* field : {"target_arrival", "target_camera_max", "target_camera_min"})
        EXPECT_NE(t->Find(exit->String(field)), nullptr)
            << key << " " << exit->name << " " << field;
    }
  }
}

}  // namespace
