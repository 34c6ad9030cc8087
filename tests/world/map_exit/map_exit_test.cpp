// Map exits: only the local player's body takes one; it moves the player, swaps the camera
// bounds and the revive place, runs the loading bar and names the map in the feed.
#include <string>

#include "world/map_exit/move_to_next_map.hpp"
#include "world_test_support.hpp"

namespace q::testing {
namespace {

struct MapExitTest : EngineTest {
  HudScene scene{engine};
  UIManager& ui = *scene.ui;
  GameObject& forest = Marker("青竹林", {200, 0, 0});
  GameObject& arrival = Marker("到达点", {205, 3, 0}, &forest.transform());
  GameObject& forestMax = Marker("青竹林上界", {230, 20, 0});
  GameObject& forestMin = Marker("青竹林下界", {190, -20, 0});
  GameObject& exitSpot = Marker("出口", {15, 0, 0});
  MoveToNextMap& exit = exitSpot.AddComponent<MoveToNextMap>();

  MapExitTest() {
    SignIn("小明");
    auto& box = exitSpot.AddComponent<BoxCollider2D>();
    box.isTrigger = true;
    box.size = {2, 2};
    exit.playerPosition = arrival;
    exit.cameraMaxPosition = forestMax;
    exit.cameraMinPosition = forestMin;
    scene.parts.exits.emplace_back(&exit);
    scene.Connect();
    scene.smallChannel->text = "小";
    scene.systemChannel->text = "大";
  }
};

TEST_F(MapExitTest, RemoteAvatarInTheExitMovesNobodyAndWritesNothing) {
  Frames(2);
  GameObject& avatar = Body("路人甲", {30, 0, 0});
  Frame();
  avatar.transform().SetPosition({15, 0, 0});
  Frames(2);
  EXPECT_EQ(avatar.transform().position(), Vec3(15, 0, 0));
  EXPECT_EQ(scene.player().transform().position(), Vec3(3, 4, 0));
  EXPECT_EQ(scene.smallChannel->text, "小");
  EXPECT_EQ(scene.systemChannel->text, "大");
  EXPECT_EQ(scene.camera->maxPositon.get(), scene.townMax);
  EXPECT_EQ(scene.camera->minPositon.get(), scene.townMin);
  EXPECT_EQ(scene.battle->revivePlace.get(), scene.revivePoint);
  EXPECT_FALSE(scene.loadingPanel->activeSelf());
}

TEST_F(MapExitTest, LocalPlayerEnteringMovesItSwapsBoundsAndReviveAndWritesOneLinePerView) {
  Frames(2);  // the player is made, then named after the nickname
  ASSERT_EQ(scene.player().name, "小明");
  scene.player().transform().SetPosition({15, 0.5f, 0});
  Frame();
  double t0 = engine.time();
  const std::string line = "\n[系]进入了青竹林。";
  EXPECT_EQ(scene.smallChannel->text, "小" + line);
  EXPECT_EQ(scene.systemChannel->text, "大" + line);
  EXPECT_EQ(scene.player().transform().position(), Vec3(205, 3, 0));
  EXPECT_EQ(scene.camera->maxPositon.get(), &forestMax);
  EXPECT_EQ(scene.camera->minPositon.get(), &forestMin);
  EXPECT_EQ(scene.battle->revivePlace.get(), &arrival);
  EXPECT_EQ(scene.battle->reviveCameraMaxPostion.get(), &forestMax);
  EXPECT_EQ(scene.battle->reviveCameraMinPostion.get(), &forestMin);
  EXPECT_TRUE(scene.loadingPanel->activeSelf());

  // The camera is held inside the new map from the next clamp on; leaving the exit's trigger
  // writes nothing more.
  scene.camera->transform().SetPosition(scene.player().transform().position());
  Frame();
  Vec3 cam = scene.camera->transform().position();
  EXPECT_TRUE(cam.x >= 190 && cam.x <= 230 && cam.y >= -20 && cam.y <= 20) << cam.x;
  while (scene.loadingPanel->activeSelf() && engine.time() - t0 < 3) Frame();
  EXPECT_NEAR(engine.time() - t0, 1.5, 1e-6);
  EXPECT_EQ(scene.smallChannel->text, "小" + line);
  EXPECT_EQ(scene.systemChannel->text, "大" + line);
}

TEST_F(MapExitTest, TheLoadingBarBelongsToTheExit) {
  Frames(2);
  scene.player().transform().SetPosition({15, 0, 0});
  Frame();
  ASSERT_TRUE(scene.loadingPanel->activeSelf());
  // The bar's routine runs on the exit, not on the HUD: the manager's routines are not it.
  ui.StopAllRoutines();
  RunFor(0.3);
  EXPECT_EQ(scene.loadingBar->value(), 0.25f);
  engine.Destroy(ui.gameObject());  // nor does it need the manager once started
  RunFor(1.3);
  EXPECT_FALSE(scene.loadingPanel->activeSelf());
}

}  // namespace
}  // namespace q::testing
