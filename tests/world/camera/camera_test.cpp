// The camera clamp and the draw-layer switch of buildings and trees.
#include <string>

#include "engine/render/camera.hpp"
#include "engine/render/sorting_layers.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "world/camera/draw_layer_switch.hpp"
#include "world/camera/player_camera.hpp"
#include "world_test_support.hpp"

namespace q::testing {
namespace {

struct CameraTest : EngineTest {
  GameObject& max = Marker("max", {10, 5, 3});
  GameObject& min = Marker("min", {-10, -5, 3});
  GameObject& cam = engine.CreateObject("Main Camera");
  PlayerCamera& pc = cam.AddComponent<PlayerCamera>();
  CameraTest() {
    pc.maxPositon = max;
    pc.minPositon = min;
  }
  // Puts the camera where the movement step would and runs one frame.
  Vec3 ClampFrom(Vec3 p) {
    cam.transform().SetPosition(p);
    Frame();
    return cam.transform().position();
  }
};

TEST_F(CameraTest, ClampsEachAxisToTheMarkersWithZAtMinusTen) {
  struct Case {
    Vec3 from, to;
  };
  const Case cases[] = {
      {{-30, -20, 0}, {-10, -5, -10}},  // below and left of the lower marker
      {{30, 20, 7}, {10, 5, -10}},      // above and right of the upper marker
      {{3, -2, -10}, {3, -2, -10}},     // inside: unchanged
      {{-10, 5, 0}, {-10, 5, -10}},     // exactly on the bounds
      {{30, -1, 0}, {10, -1, -10}},     // one axis out only
      {{2, -9, 0}, {2, -5, -10}},
  };
  for (const auto& c : cases) {
    Vec3 got = ClampFrom(c.from);
    EXPECT_EQ(got, c.to) << "from " << c.from.x << "," << c.from.y;
  }
  EXPECT_EQ(PlayerCamera::instance, &pc);
}

TEST_F(CameraTest, MovedMarkerOrSwappedReferencesTakeEffectAtTheNextClamp) {
  EXPECT_EQ(ClampFrom({50, 50, 0}), Vec3(10, 5, -10));
  max.transform().SetPosition({40, 30, 0});  // the reference stays, the marker moves
  EXPECT_EQ(ClampFrom({50, 50, 0}), Vec3(40, 30, -10));

  GameObject& farMax = Marker("farMax", {210, 110, 0});
  GameObject& farMin = Marker("farMin", {190, 90, 0});
  pc.SetBounds(farMax, farMin);
  EXPECT_EQ(ClampFrom({0, 0, 0}), Vec3(190, 90, -10));
}

// With a camera on the object, the side bounds follow the screen's shape: at 16:9 they are the
// markers; a 4:3 screen, 2.22 units narrower at each side (half-height 5), comes that much nearer
// the edges; a 21:9 one keeps farther, and in the middle of bounds narrower than that.
TEST_F(CameraTest, TheSideBoundsFollowTheScreensShape) {
  auto& camera = cam.AddComponent<Camera>();
  camera.orthographicSize = 5;
  struct Case {
    int width, height;
    float left, right;  // where the camera stops going left and right
  } cases[] = {
      {1920, 1080, -10, 10},
      {960, 720, -10 - 5 * (16.f / 9 - 4.f / 3), 10 + 5 * (16.f / 9 - 4.f / 3)},
      {2560, 1080, -10 + 5 * (2560.f / 1080 - 16.f / 9), 10 - 5 * (2560.f / 1080 - 16.f / 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    engine.input().screenWidth = c.width;
    engine.input().screenHeight = c.height;
    EXPECT_NEAR(ClampFrom({-50, 0, 0}).x, c.left, 1e-4);
    EXPECT_NEAR(ClampFrom({50, 0, 0}).x, c.right, 1e-4);
    EXPECT_EQ(ClampFrom({0, 50, 0}).y, 5) << "the height is the same on every screen";
  }
  min.transform().SetPosition({-1, -5, 0});
  max.transform().SetPosition({1, 5, 0});
  engine.input().screenWidth = 2560;
  EXPECT_NEAR(ClampFrom({50, 0, 0}).x, 0, 1e-4) << "bounds narrower than the view: the middle";
}

TEST_F(CameraTest, ClampRunsAfterEveryUpdateOfTheFrame) {
  // The movement step puts the camera on the player during the updates.
  struct Follow : Component {
    Vec3 at;
    void Update() override { Engine::Current().Find("Main Camera")->transform().SetPosition(at); }
  };
  auto& f = engine.CreateObject("mover").AddComponent<Follow>();
  f.at = {99, -99, 0};
  Frame();
  EXPECT_EQ(cam.transform().position(), Vec3(10, -5, -10));
}

TEST_F(CameraTest, DestroyedCameraLeavesNoInstanceBehind) {
  Frame();
  engine.Destroy(cam);
  Frame();
  EXPECT_EQ(PlayerCamera::instance, nullptr);
}

// A building or tree with its trigger, drawn on the ground-detail layer at first.
struct DrawLayerTest : EngineTest {
  DrawLayerTest() { SortingLayers::Set({"地面细节", "角色", "建筑", "树木"}); }
  ~DrawLayerTest() override { SortingLayers::Clear(); }

  template <class Switch>
  SpriteRenderer& Scenery(const std::string& name) {
    GameObject& o = engine.CreateObject(name);
    auto& sprite = o.AddComponent<SpriteRenderer>();
    sprite.SetSortingLayerName("地面细节");
    sprite.sortingOrder = 3;
    auto& box = o.AddComponent<BoxCollider2D>();
    box.isTrigger = true;
    box.size = {4, 4};
    o.AddComponent<Switch>();
    return sprite;
  }
};

TEST_F(DrawLayerTest, FirstBodyLeavingRestoresGroundLayerWhileAnotherIsStillInside) {
  struct Case {
    bool house;
    const char* entryLayer;
  };
  for (const Case c : {Case{true, "建筑"}, Case{false, "树木"}}) {
    SpriteRenderer& sprite =
        c.house ? Scenery<HouseTransparent>("house") : Scenery<TreeTransparent>("tree");
    Vec3 at = sprite.transform().position();
    GameObject& a = Body("a", {at.x + 20, 5, 0});
    GameObject& b = Body("b", {at.x + 20, -5, 0}, BodyType::Dynamic);
    Frame();
    EXPECT_EQ(sprite.sortingLayerName(), "地面细节");

    a.transform().SetPosition(at + Vec3{0, 1, 0});
    Frame();
    EXPECT_EQ(sprite.sortingLayerName(), c.entryLayer);
    b.transform().SetPosition(at + Vec3{0, -1, 0});
    Frame();
    EXPECT_EQ(sprite.sortingLayerName(), c.entryLayer);

    a.transform().SetPosition({at.x + 20, 5, 0});
    Frame();
    EXPECT_EQ(sprite.sortingLayerName(), "地面细节") << "b is still inside";
    EXPECT_EQ(sprite.sortingOrder, 3);

    b.transform().SetPosition({at.x + 20, -5, 0});
    Frame();
    EXPECT_EQ(sprite.sortingLayerName(), "地面细节");
    for (GameObject* o : {&a, &b, &sprite.gameObject()}) engine.Destroy(*o);
    Frame();
  }
}

}  // namespace
}  // namespace q::testing
