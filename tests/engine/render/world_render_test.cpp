// The world as the camera sees it: where sprites and tiles land on the screen, and in which
// order draw layers, orders within a layer and heights put them.
#include <gtest/gtest.h>

#include <optional>

#include "engine/platform/offscreen.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sorting_layers.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/tilemap_renderer.hpp"
#include "engine/render/world_renderer.hpp"
#include "render_support.hpp"

namespace {

using namespace rt;

constexpr std::uint32_t kBackground = 0xFF102030;

// A 160 × 100 target; the camera shows 5 world units of height, so one unit is 20 pixels, and
// sprites are made at 20 pixels per unit.
class WorldRenderTest : public ::testing::Test, public WorldFixture {
 protected:
  void SetUp() override {
    assets.WritePng("quad.png", 20, 20, [](int x, int y) {
      if (y < 10) return x < 10 ? kRed : kGreen;
      return x < 10 ? kBlue : kWhite;
    });
    assets.WriteSolid("red.png", 20, 20, kRed);
    assets.WriteSolid("green.png", 20, 20, kGreen);
    assets.WriteSolid("tall.png", 20, 40, kWhite);
    assets.WritePng("tiles.png", 40, 20, [](int x, int) { return x < 20 ? kRed : kGreen; });
    auto& camObj = engine->CreateObject("Main Camera");
    camera = &camObj.AddComponent<q::Camera>();
    camera->orthographicSize = 2.5f;
    camera->backgroundColor = q::Color::Bytes(0x10, 0x20, 0x30);
  }

  q::SpriteRenderer& Figure(const char* image, q::Vec3 at, const char* layer = "角色",
                            int order = 0, q::Vec2 pivot = {0.5f, 0.5f}) {
    auto& o = engine->CreateObject(image);
    o.transform().SetPosition(at);
    auto& sr = o.AddComponent<q::SpriteRenderer>();
    sr.sprite = q::SpriteAssets::Load(image, 20);
    sr.sprite.pivot = pivot;
    sr.SetSortingLayerName(layer);
    sr.sortingOrder = order;
    return sr;
  }

  std::vector<std::uint32_t> Render() {
    world.Draw(target.renderer());
    return target.ReadPixels();
  }
  std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y) {
    return px.at(static_cast<std::size_t>(y) * 160 + x);
  }

  q::OffscreenTarget target{160, 100};
  q::WorldRenderer world;
  q::Camera* camera = nullptr;
};

TEST_F(WorldRenderTest, ASpriteLandsWhereTheCameraSeesItTheRightWayUp) {
  auto& sr = Figure("quad.png", {0, 0});
  struct Case {
    q::Vec3 camera, sprite;
    q::Vec2 pivot;
    int left, top;  // expected screen rectangle (20 × 20), top-left origin
  };
  for (Case c : {Case{{0, 0, -10}, {0, 0}, {0.5f, 0.5f}, 70, 40},
                 Case{{1, 1, -10}, {3, 2}, {0.5f, 0.5f}, 110, 20},
                 Case{{-2.5f, 0.75f, -10}, {0, 0}, {0.5f, 0.5f}, 120, 55},
                 Case{{0, 0, -10}, {0, 0}, {0.5f, 0}, 70, 30},
                 Case{{0, 0, -10}, {-4, -2.5f}, {0, 0}, 0, 80}}) {
    camera->transform().SetPosition(c.camera);
    sr.transform().SetPosition(c.sprite);
    sr.sprite.pivot = c.pivot;
    auto px = Render();
    std::string where = std::to_string(c.left) + "," + std::to_string(c.top);
    // Red is the image's top-left quarter: it must be at the top-left on the screen too.
    EXPECT_EQ(At(px, c.left, c.top), kRed) << where;
    EXPECT_EQ(At(px, c.left + 19, c.top), kGreen) << where;
    EXPECT_EQ(At(px, c.left, c.top + 19), kBlue) << where;
    EXPECT_EQ(At(px, c.left + 19, c.top + 19), kWhite) << where;
    if (c.left > 0) {
      EXPECT_EQ(At(px, c.left - 1, c.top), kBackground) << where;
    }
    if (c.top > 0) {
      EXPECT_EQ(At(px, c.left, c.top - 1), kBackground) << where;
    }
    if (c.left + 20 < 160) {
      EXPECT_EQ(At(px, c.left + 20, c.top + 19), kBackground) << where;
    }
    if (c.top + 20 < 100) {
      EXPECT_EQ(At(px, c.left + 19, c.top + 20), kBackground) << where;
    }
  }
}

TEST_F(WorldRenderTest, MirroringByFlipOrNegativeScaleSwapsLeftAndRight) {
  auto& sr = Figure("quad.png", {0, 0});
  struct Case {
    bool flip;
    float scaleX;
    std::uint32_t topLeft;
  };
  for (Case c : {Case{false, 1, kRed}, Case{true, 1, kGreen}, Case{false, -1, kGreen},
                 Case{true, -1, kRed}}) {
    sr.flipX = c.flip;
    sr.transform().SetLocalScale({c.scaleX, 1, 1});
    auto px = Render();
    EXPECT_EQ(At(px, 70, 40), c.topLeft) << c.flip << " " << c.scaleX;
    EXPECT_EQ(At(px, 69, 40), kBackground);
  }
}

TEST_F(WorldRenderTest, DrawLayersThenOrderThenHeightDecideWhatIsOnTop) {
  struct Side {
    const char* layer;
    int order;
    float y;
  };
  struct Case {
    Side red, green;
    std::uint32_t onTop;
  };
  // The two overlap around world (0, 0.25), screen (80, 45).
  std::vector<Case> cases = {
      {{"角色", 0, 0}, {"地面", 5, 0}, kRed},        // a later layer beats any order
      {{"地面细节", 0, 0}, {"建筑", 0, 0}, kGreen},  //
      {{"角色", 1, 0}, {"角色", 0, 0}, kRed},        // order inside the layer
      {{"角色", -1, 0}, {"角色", 0, 0}, kGreen},     //
      {{"角色", 0, 0}, {"角色", 0, 0.5f}, kRed},     // the lower figure overlaps
      {{"角色", 0, 0.5f}, {"角色", 0, 0}, kGreen},   //
      {{"角色", 0, 0.5f}, {"角色", 1, 0}, kGreen},   // order before height
      {{"NPC", 1, 0}, {"Default", 0, 0}, kRed},      // unknown: on layer 0 ("Default")
      {{"NPC", 9, 0}, {"地面", 0, 0.5f}, kGreen},    //
  };
  LogCapture log;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Green is made first and red second, then the other way round: creation order must not
    // matter.
    for (bool redFirst : {false, true}) {
      std::optional<std::reference_wrapper<q::SpriteRenderer>> r, g;
      if (redFirst) r = Figure("red.png", {0, c.red.y}, c.red.layer, c.red.order);
      g = Figure("green.png", {0, c.green.y}, c.green.layer, c.green.order);
      if (!redFirst) r = Figure("red.png", {0, c.red.y}, c.red.layer, c.red.order);
      auto px = Render();
      EXPECT_EQ(At(px, 80, 45), c.onTop) << "case " << i << (redFirst ? " red first" : "");
      engine->Destroy(r->get().gameObject());
      engine->Destroy(g->get().gameObject());
      engine->RunFrame();
    }
  }
  EXPECT_EQ(log.Count("'NPC'"), 1);
}

TEST_F(WorldRenderTest, SwitchingADrawLayerChangesWhatIsDrawnOverTheFigures) {
  auto& house = Figure("red.png", {0, 0.5f}, "地面细节");
  Figure("green.png", {0, 0}, "角色");
  EXPECT_EQ(At(Render(), 80, 45), kGreen);
  house.SetSortingLayerName("建筑");
  EXPECT_EQ(house.sortingLayerName(), "建筑");
  EXPECT_EQ(At(Render(), 80, 45), kRed);
  house.SetSortingLayerName("地面细节");
  EXPECT_EQ(At(Render(), 80, 45), kGreen);
  // Layers registered again in another order take effect at once.
  q::SortingLayers::Set({"Default", "角色", "地面细节"});
  EXPECT_EQ(At(Render(), 80, 45), kRed);
}

TEST_F(WorldRenderTest, ALayersOpacityLetsWhatLiesBelowShowThrough) {
  auto& house = Figure("red.png", {0, 0.5f}, "地面细节");
  Figure("green.png", {0, 0}, "角色");
  q::SortingLayers::SetOpacity("建筑", 0.5f);
  house.SetSortingLayerName("建筑");
  std::uint32_t mixed = At(Render(), 80, 45);
  // Half red over green: both channels near the middle, neither pure.
  int r = (mixed >> 16) & 0xFF, g = (mixed >> 8) & 0xFF;
  EXPECT_NEAR(r, 128, 6);
  EXPECT_NEAR(g, 128, 6);
  house.SetSortingLayerName("地面细节");  // other layers keep full opacity
  EXPECT_EQ(At(Render(), 80, 45), kGreen);
  q::SortingLayers::Set({"Default", "地面细节", "角色", "建筑"});  // registering anew resets it
  house.SetSortingLayerName("建筑");
  EXPECT_EQ(At(Render(), 80, 45), kRed);
}

TEST_F(WorldRenderTest, OnlyActiveEnabledRenderersInViewAreDrawn) {
  auto& a = Figure("red.png", {0, 0});
  auto& b = Figure("green.png", {1, 0});
  auto& far = Figure("green.png", {40, 0});
  Render();
  EXPECT_EQ(world.lastDrawn(), 2u);  // `far` is outside the view

  a.gameObject().SetActive(false);
  b.SetEnabled(false);
  auto px = Render();
  EXPECT_EQ(world.lastDrawn(), 0u);
  EXPECT_EQ(At(px, 80, 50), kBackground);

  // Off and on again before any drawing: drawn once, not twice.
  b.SetEnabled(true);
  b.SetEnabled(false);
  b.SetEnabled(true);
  a.gameObject().SetActive(true);
  Render();
  EXPECT_EQ(world.lastDrawn(), 2u);

  engine->Destroy(a.gameObject());
  engine->RunFrame();
  far.transform().SetPosition({-1, 0});
  px = Render();
  EXPECT_EQ(world.lastDrawn(), 2u);
  EXPECT_EQ(At(px, 80, 50), kBackground);  // where `a` stood
  EXPECT_EQ(At(px, 60, 50), kGreen);
}

TEST_F(WorldRenderTest, CopiesFromATemplateDrawLikeTheTemplate) {
  q::GameObject tmpl("Avatar");
  auto& sr = tmpl.AddComponent<q::SpriteRenderer>();
  sr.sprite = q::SpriteAssets::Load("red.png", 20);
  sr.SetSortingLayerName("树木");
  Figure("green.png", {0, 0}, "角色", 10);
  auto& copy = engine->Instantiate(tmpl, q::Vec3{0, 0.5f, 0});
  auto* csr = copy.GetComponent<q::SpriteRenderer>();
  ASSERT_NE(csr, nullptr);
  EXPECT_EQ(csr->sortingLayerName(), "树木");
  auto px = Render();
  EXPECT_EQ(world.lastDrawn(), 2u);
  EXPECT_EQ(At(px, 80, 45), kRed);  // 树木 is over 角色
  EXPECT_EQ(At(px, 80, 35), kRed);  // the copy stands at its own place
  EXPECT_EQ(At(px, 80, 55), kGreen);
}

TEST_F(WorldRenderTest, TheFirstEnabledCameraIsMainAndWithoutOneNothingIsDrawn) {
  auto& second = engine->CreateObject("Second").AddComponent<q::Camera>();
  EXPECT_EQ(q::Camera::main(), camera);
  camera->SetEnabled(false);
  EXPECT_EQ(q::Camera::main(), &second);
  second.gameObject().SetActive(false);
  EXPECT_EQ(q::Camera::main(), nullptr);
  Figure("red.png", {0, 0});
  target.renderer().Clear({0, 0, 0, 1});
  world.Draw(target.renderer());
  EXPECT_EQ(world.lastDrawn(), 0u);
  EXPECT_EQ(PixelAt(target, 80, 50), kBlack);
  camera->SetEnabled(true);
  EXPECT_EQ(q::Camera::main(), camera);
}

class TilemapTest : public WorldRenderTest {
 protected:
  q::TilemapRenderer& Map(q::Vec3 topLeft, int cols, int rows, std::vector<int> tiles,
                          const char* layer = "地面") {
    auto& o = engine->CreateObject("Map");
    o.transform().SetPosition(topLeft);
    auto& m = o.AddComponent<q::TilemapRenderer>();
    m.tileset = q::SpriteAssets::LoadSheet("tiles.png", 20, 20, 20);
    m.SetTiles(cols, rows, std::move(tiles));
    m.SetSortingLayerName(layer);
    return m;
  }
};

TEST_F(TilemapTest, TilesFillTheirCellsFromTheTopRowDown) {
  // Row 0 (top): red, green, empty; row 1: green, red, red.
  auto& map = Map({-1.5f, 1}, 3, 2, {0, 1, -1, 1, 0, 0});
  auto px = Render();
  // The map's top-left corner is at screen (50, 30); cells are 20 pixels.
  struct Cell {
    int col, row;
    std::uint32_t want;
  };
  for (Cell c : {Cell{0, 0, kRed}, Cell{1, 0, kGreen}, Cell{2, 0, kBackground}, Cell{0, 1, kGreen},
                 Cell{1, 1, kRed}, Cell{2, 1, kRed}}) {
    int x = 50 + 20 * c.col, y = 30 + 20 * c.row;
    EXPECT_EQ(At(px, x, y), c.want) << c.col << "," << c.row;
    EXPECT_EQ(At(px, x + 19, y + 19), c.want) << c.col << "," << c.row;
  }
  EXPECT_EQ(At(px, 49, 30), kBackground);
  EXPECT_EQ(At(px, 50, 29), kBackground);
  EXPECT_EQ(At(px, 50, 70), kBackground);

  int col = -1, row = -1;
  EXPECT_TRUE(map.CellAt({-0.4f, 0.9f}, col, row));
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 0);
  EXPECT_FALSE(map.CellAt({-1.6f, 0.5f}, col, row));
  EXPECT_EQ(map.TileAt(2, 0), -1);
  map.SetTile(2, 0, 1);
  EXPECT_EQ(At(Render(), 95, 35), kGreen);
  map.SetTiles(3, 3, {0, 1});  // wrong count: nothing to draw
  EXPECT_EQ(map.columns(), 0);
  EXPECT_EQ(At(Render(), 55, 35), kBackground);
}

TEST_F(TilemapTest, NoSeamsOpenBetweenTilesWhereverTheCameraStands) {
  Map({-3, 2}, 6, 4, std::vector<int>(24, 0));
  for (float ortho : {2.5f, 2.37f, 3.1f}) {
    camera->orthographicSize = ortho;
    for (int step = 0; step < 40; ++step) {
      float f = step * 0.0131f;
      camera->transform().SetPosition({f, -f * 0.7f, -10});
      auto px = Render();
      // Every pixel well inside the map's screen rectangle is a tile's.
      q::WorldView v = q::WorldView::Of(*camera, 160, 100);
      q::ScreenRect r = v.ToScreen({-3, -2, 6, 4});
      int x0 = std::max(0, static_cast<int>(r.x)), x1 = std::min(160, static_cast<int>(r.x + r.w));
      int y0 = std::max(0, static_cast<int>(r.y)), y1 = std::min(100, static_cast<int>(r.y + r.h));
      int holes = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) holes += At(px, x, y) != kRed;
      ASSERT_EQ(holes, 0) << "ortho " << ortho << " camera at " << f;
    }
  }
}

TEST_F(TilemapTest, TileLayersSortWithSpritesByDrawLayer) {
  auto& figure = Figure("green.png", {0, 0}, "Default");
  Map({-1, 1}, 2, 2, {0, 0, 0, 0}, "地面");
  EXPECT_EQ(At(Render(), 80, 50), kRed);  // the ground covers a figure on an earlier layer
  figure.SetSortingLayerName("角色");
  EXPECT_EQ(At(Render(), 80, 50), kGreen);
}

TEST_F(TilemapTest, ATallTileBelowTheViewStillShowsItsUpperPart) {
  auto& map = Map({0, 0}, 1, 3, {-1, -1, 0});
  map.tileset = {q::SpriteAssets::Load("tall.png", 20)};  // 1 × 2 units on a 1 × 1 cell
  // The cell of row 2 spans y -3 .. -2 and the tile reaches up to -1; the view ends at -1.5.
  camera->transform().SetPosition({0, 1, -10});
  auto px = Render();
  EXPECT_EQ(At(px, 90, 95), kWhite);
  EXPECT_EQ(At(px, 90, 89), kBackground);
}

}  // namespace
