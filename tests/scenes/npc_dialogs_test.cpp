// The real world scene's NPCs: each carries its dialogue, faces, service, trigger, talk button
// and the window; the window and the talk buttons keep clear of the controls they share the
// bottom of the screen with.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/ui.hpp"
#include "npc/dialog_prefab_info.hpp"
#include "npc/dialog_system.hpp"
#include "npc/dialog_target_info.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/scenes.hpp"
#include "support/round_metrics.hpp"
#include "world_scene_fixture.hpp"

namespace {

// Builds the game's own world scene at two screen widths and checks it as it stands after one
// frame, without playing it. One test goes from each NPC to the dialogue component it carries and
// compares what that points at with the real window, button and trigger. The other compares HUD
// rectangles, all in canvas units. Both find objects by path, and a wrong path throws, so a
// renamed object fails the test instead of passing unseen. Rectangles that only touch do not count
// as overlapping.
bool Overlap(const q::Rect& a, const q::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The parameter is the screen width. Members are built top to bottom: the folder must exist before
// its path is handed on, and the engine before the event system that takes it.
struct WorldNpcs : ::testing::TestWithParam<int> {
  q::testing::RoundMetrics metrics;
  q::testing::ScratchDir data;  // the save's folder, never the player's data
  q::testing::WorldScene::DataDirectory prefs{data.path};  // and the settings' file
  q::Engine engine{{.fixedStep = 1.0 / 60}};
  q::EventSystem events{engine};

  WorldNpcs() {
    // The text system keeps a pointer to a member of this fixture, so the destructor has to take
    // it back before the metrics are gone.
    q::Text::SetMetrics(&metrics);
    engine.input().screenWidth = GetParam();
    engine.input().screenHeight = 1080;
    q::scenes::RegisterScenes(engine);
    engine.LoadSceneNow(1);
    // The manager is reached through its instance pointer, so this comes after the scene is
    // loaded, and before the first frame runs.
    q::GameSLManager::instance->dataDirectory = data.path;
    engine.RunFrame();
  }
  ~WorldNpcs() override { q::Text::SetMetrics(nullptr); }

  q::GameObject& Object(const std::string& path) {
    q::GameObject* o = engine.FindAny(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  q::Rect CanvasRect(const std::string& path) { return q::ui::FrameOf(Object(path)).CanvasRect(); }
};

TEST_P(WorldNpcs, EveryNpcIsWiredToItsDialogueAndTheWindow) {
  ASSERT_NE(q::DialogTargetInfo::instance, nullptr);
  q::GameObject& window = Object("HUD/DialogUI");
  ASSERT_NE(window.GetComponent<q::DialogSystem>(), nullptr);
  struct Npc {
    const char* path;
    const char* role;
    int type;
  };
  for (const Npc& n : {Npc{"Map town/NPC/shop_keeper", "shop", q::kShop},
                       Npc{"Map town/NPC/dungeon_keeper", "dungeon", q::kDungeon},
                       Npc{"Map town/NPC/activity_keeper", "activity", q::kActivity}}) {
    SCOPED_TRACE(n.path);
    q::GameObject& npc = Object(n.path);
    auto* info = npc.GetComponent<q::DialogPrefabInfo>();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->dialogFile, nullptr);
    EXPECT_TRUE(info->faceNPC.valid());
    EXPECT_TRUE(info->facePlayer.valid());
    EXPECT_EQ(info->interactiveType, n.type);
    EXPECT_FALSE(info->npcName.empty());
    EXPECT_EQ(info->dialogUI.get(), &window);
    // The role is the last part of the button's path: "shop" leads to HUD/TalkButtons/shop.
    EXPECT_EQ(info->button.get(), &Object(std::string("HUD/TalkButtons/") + n.role));
    auto* trigger = npc.GetComponent<q::BoxCollider2D>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);
    // The NPC stands within reach of its trigger: talking there never closes by distance.
    const q::Rect r = trigger->Bounds();
    const q::Vec3 at = npc.transform().position();
    for (q::Vec2 corner : {q::Vec2{r.x, r.y}, q::Vec2{r.x + r.w, r.y + r.h}})
      EXPECT_LE((corner - q::Vec2{at.x, at.y}).Magnitude(), q::DialogPrefabInfo::kCloseDistance);
  }
  // Nobody has walked up to an NPC yet, so no dialogue may be chosen.
  EXPECT_EQ(q::DialogTargetInfo::instance->dialogFile, nullptr);
}

TEST_P(WorldNpcs, WindowAndTalkButtonsKeepClearOfTheControls) {
  const q::Rect window = CanvasRect("HUD/DialogUI");
  const q::Rect talk = CanvasRect("HUD/TalkButtons");
  // The label has a rectangle of its own, which may reach past the one around the buttons, so it
  // is measured separately.
  const q::Rect talkLabel = CanvasRect("HUD/TalkButtons/shop/Label");
  const q::Rect canvas = CanvasRect("HUD");
  for (const char* other :
       {"HUD/MovingButton", "HUD/FeedButton", "HUD/MenuButton", "HUD/MapButton", "HUD/Status"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(Overlap(window, CanvasRect(other)));
    EXPECT_FALSE(Overlap(talk, CanvasRect(other)));
  }
  EXPECT_FALSE(Overlap(window, talk));
  EXPECT_FALSE(Overlap(window, talkLabel));
  for (const q::Rect& r : {window, talk, talkLabel}) {
    EXPECT_GE(r.x, canvas.x);
    EXPECT_LE(r.x + r.w, canvas.x + canvas.w);
    EXPECT_GE(r.y, canvas.y);
  }
}

// 16:9 and a phone's 19.5:9.
INSTANTIATE_TEST_SUITE_P(Screens, WorldNpcs, ::testing::Values(1920, 2340));

}  // namespace
