// Converting between world and screen points (screen origin at the lower-left, y upward).
#include <gtest/gtest.h>

#include "engine/render/camera.hpp"
#include "render_support.hpp"

namespace {

using namespace rt;

// Checks the orthographic camera's mapping in both directions: fixed points with known pixels,
// round trips, and the screen size taken from the engine. SetUp gives each test a fresh camera,
// owned by its object in the fixture's engine, so the pointer here is only borrowed. Tests set the
// size and position first, because the conversions depend on both.
class CameraTest : public ::testing::Test, public WorldFixture {
 protected:
  void SetUp() override { camera = &engine->CreateObject("Main Camera").AddComponent<q::Camera>(); }
  q::Camera* camera = nullptr;
};

TEST_F(CameraTest, KnownPointsLandWhereTheViewSaysTheyShould) {
  camera->orthographicSize = 5;
  camera->transform().SetPosition({10, -4, -10});
  // orthographicSize is half the view's height, so 720 pixels cover 10 units.
  q::Vec2 screen{1280, 720};  // 72 pixels per unit
  struct Case {
    q::Vec3 world, screen;
  };
  // The fourth point lies one unit right of and above the camera: 640 + 72 = 712 and 360 + 72 =
  // 432. Its depth is the distance along z, 2 - (-10) = 12.
  for (Case c : {Case{{10, -4, 0}, {640, 360, 10}}, Case{{10, 1, 0}, {640, 720, 10}},
                 Case{{10, -9, 0}, {640, 0, 10}}, Case{{11, -3, 2}, {712, 432, 12}},
                 Case{{10 - 640.f / 72, -4, 0}, {0, 360, 10}}}) {
    q::Vec3 s = camera->WorldToScreenPoint(c.world, screen);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3) << c.world.x << "," << c.world.y;
    EXPECT_NEAR(s.y, c.screen.y, 1e-3) << c.world.x << "," << c.world.y;
    EXPECT_NEAR(s.z, c.screen.z, 1e-5);
  }
  q::Rect view = camera->ViewRect(screen);
  EXPECT_NEAR(view.x, 10 - 640.f / 72, 1e-4);
  EXPECT_NEAR(view.y, -9, 1e-4);
  EXPECT_NEAR(view.h, 10, 1e-4);
}

TEST_F(CameraTest, ScreenToWorldUndoesWorldToScreen) {
  struct Case {
    q::Vec3 cameraAt;
    float ortho;
    q::Vec2 screen;
  };
  for (Case c :
       {Case{{0, 0, -10}, 5, {1280, 720}}, Case{{-37.5f, 12.25f, -10}, 11.25f, {1920, 1080}},
        Case{{3, 4, -10}, 2.5f, {160, 100}}, Case{{1000, -800, -10}, 7, {720, 1280}}}) {
    camera->transform().SetPosition(c.cameraAt);
    camera->orthographicSize = c.ortho;
    for (q::Vec3 p : {q::Vec3{0, 0, 0}, q::Vec3{c.cameraAt.x + 1.5f, c.cameraAt.y - 2.25f, 0},
                      q::Vec3{c.cameraAt.x - c.ortho, c.cameraAt.y + c.ortho, 3}}) {
      q::Vec3 back = camera->ScreenToWorldPoint(camera->WorldToScreenPoint(p, c.screen), c.screen);
      // The tolerance grows with the coordinate, since a float near 1000 holds fewer decimals than
      // one near 0.
      EXPECT_NEAR(back.x, p.x, 1e-3 * (1 + std::fabs(p.x)));
      EXPECT_NEAR(back.y, p.y, 1e-3 * (1 + std::fabs(p.y)));
      EXPECT_NEAR(back.z, p.z, 1e-4);
    }
    // Screen corners map to the corners of the view rectangle.
    q::Rect view = camera->ViewRect(c.screen);
    q::Vec3 ll = camera->ScreenToWorldPoint({0, 0, 0}, c.screen);
    q::Vec3 ur = camera->ScreenToWorldPoint({c.screen.x, c.screen.y, 0}, c.screen);
    EXPECT_NEAR(ll.x, view.x, 1e-3);
    EXPECT_NEAR(ll.y, view.y, 1e-3);
    EXPECT_NEAR(ur.x, view.x + view.w, 1e-3);
    EXPECT_NEAR(ur.y, view.y + view.h, 1e-3);
  }
}

TEST_F(CameraTest, WithoutASizeTheEnginesScreenIsUsed) {
  engine->input().screenWidth = 200;
  engine->input().screenHeight = 100;
  camera->orthographicSize = 1;  // 50 pixels per unit
  // The view is 2 units high, so {1, 1} lands at 100 + 50 and 50 + 50.
  q::Vec3 s = camera->WorldToScreenPoint({1, 1, 0});
  EXPECT_NEAR(s.x, 150, 1e-4);
  EXPECT_NEAR(s.y, 100, 1e-4);
  q::Vec3 w = camera->ScreenToWorldPoint({0, 50, 0});
  EXPECT_NEAR(w.x, -2, 1e-4);
  EXPECT_NEAR(w.y, 0, 1e-4);
}

}  // namespace
