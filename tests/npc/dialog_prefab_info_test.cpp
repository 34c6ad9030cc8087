// An NPC's trigger: only the local player makes the NPC the target and shows its talk button;
// walking out clears it and closes the window once the player is more than 3 units away.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/services/log.hpp"
#include "npc/dialog_prefab_info.hpp"
#include "npc/dialog_target_info.hpp"
#include "scenes/world_wiring.hpp"
#include "session/session.hpp"
#include "world/hud/ui_manager.hpp"

namespace q {
namespace {

// Fixture with one NPC at the origin, a talk button, a dialogue window and a player made by the
// UIManager. The tests move bodies in and out of the NPC's trigger and read the effect on the
// shared DialogTargetInfo, the button, the window and the NPC's sprite.
struct NpcTrigger : ::testing::Test {
  Engine engine{{.fixedStep = 1.0 / 60}};
  // Made outside the engine and passed to the UIManager by address, so it has to be a member: the
  // player is made from it only when the first frame runs.
  GameObject playerTemplate{"小明"};
  DialogTargetInfo* target = nullptr;
  GameObject* npc = nullptr;
  DialogPrefabInfo* info = nullptr;
  GameObject* button = nullptr;
  GameObject* window = nullptr;

  NpcTrigger() {
    Log::SetQuiet(true);
    Session::Current().SignIn("account01", "小明");
    playerTemplate.AddComponent<Rigidbody2D>().bodyType = BodyType::Dynamic;
    playerTemplate.AddComponent<BoxCollider2D>().size = {0.5f, 0.3f};
    GameObject& birth = engine.CreateObject("出生点");
    // Far below the trigger, whose lower edge is at y = -1.5, so the player starts outside it and
    // each test decides when to enter.
    birth.transform().SetPosition({0, -10, 0});
    auto& ui = engine.CreateObject("UIManager").AddComponent<UIManager>();
    ui.playerPrefab = &playerTemplate;
    ui.birthPoint = &birth;
    scenes::WorldParts parts;
    parts.ui = &ui;
    scenes::ConnectWorld(parts);
    target = &engine.CreateObject("DialogTargetInfo").AddComponent<DialogTargetInfo>();

    button = &engine.CreateObject("TalkButton");
    // Button and window start hidden, so a later activeSelf() of true shows that something turned
    // them on.
    button->SetActive(false);
    window = &engine.CreateObject("DialogUI");
    window->SetActive(false);
    npc = &engine.CreateObject("掌柜");
    auto& sprite = npc->AddComponent<SpriteRenderer>();
    sprite.SetSortingLayerName("NPC");
    auto& trigger = npc->AddComponent<BoxCollider2D>();
    trigger.isTrigger = true;
    trigger.size = {3, 3};
    info = &npc->AddComponent<DialogPrefabInfo>();
    info->button = button;
    info->dialogUI = window;
    info->dialogFile = std::make_shared<const DialogFile>(DialogFile{"d.txt", "A\r\n你好\r\n"});
    // The two widths differ so that swapped portraits would fail the checks on 11 and 22.
    info->faceNPC.rect = {0, 0, 11, 11};
    info->facePlayer.rect = {0, 0, 22, 22};
    info->interactiveType = kDungeon;
    info->dungeonName = "梦境副本";
    info->npcName = "秘境引路人";
    engine.RunFrame();  // the player is made
  }
  // The session and the log's quiet flag are reached statically and outlive the fixture, so both
  // are put back for the next test.
  ~NpcTrigger() override {
    Session::Current().SignOut();
    Log::SetQuiet(false);
  }

  // Valid only after the constructor's frame, which makes the player.
  GameObject& player() { return *UIManager::instance->player; }
  // Sets the position and runs one frame, so that physics sees the move and the trigger reacts
  // before the caller's checks.
  void MoveTo(GameObject& body, Vec2 at) {
    body.transform().SetPosition({at.x, at.y, 0});
    engine.RunFrame();
  }
  const SpriteRenderer& sprite() { return *npc->GetComponent<SpriteRenderer>(); }
};

TEST_F(NpcTrigger, OnlyTheLocalPlayerMakesTheNpcTheTarget) {
  GameObject& remote = engine.CreateObject("路人");
  remote.AddComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
  remote.AddComponent<BoxCollider2D>();
  MoveTo(remote, {0, 0});
  EXPECT_EQ(target->dialogFile, nullptr);
  EXPECT_FALSE(button->activeSelf());
  EXPECT_EQ(sprite().sortingLayerName(), "NPC");

  MoveTo(player(), {0, -0.5f});
  EXPECT_EQ(target->dialogFile, info->dialogFile);
  EXPECT_EQ(target->faceNPC.rect.w, 11);
  EXPECT_EQ(target->facePlayer.rect.w, 22);
  EXPECT_EQ(target->interactiveType, kDungeon);
  EXPECT_EQ(target->dungeonName, "梦境副本");
  EXPECT_EQ(target->npcName, "秘境引路人");
  EXPECT_TRUE(button->activeSelf());
  EXPECT_EQ(sprite().sortingLayerName(), "地面细节");
  EXPECT_EQ(sprite().sortingOrder, 2);

  // The player is still inside at this point, so the target and button must survive the other
  // body's exit.
  MoveTo(remote, {20, 0});  // another player walking off changes nothing
  EXPECT_TRUE(button->activeSelf());
  EXPECT_EQ(target->dialogFile, info->dialogFile);

  info->Talk();
  EXPECT_TRUE(window->activeSelf());
}

TEST_F(NpcTrigger, WalkingOutClearsTheTargetAndClosesTheWindowBeyondThreeUnits) {
  // Counted before the player first enters, as the baseline for the distance check that leaving
  // starts.
  const std::size_t others = engine.runningRoutines();  // the HUD's own
  MoveTo(player(), {0, 0});
  info->Talk();
  MoveTo(player(), {0, 2.5f});  // out of the 3×3 trigger, 2.5 units away
  EXPECT_EQ(target->dialogFile, nullptr);
  EXPECT_EQ(target->interactiveType, 0);
  EXPECT_TRUE(target->dungeonName.empty());
  EXPECT_FALSE(target->faceNPC.rect.w > 0 || target->facePlayer.rect.w > 0);
  EXPECT_FALSE(button->activeSelf());
  EXPECT_EQ(sprite().sortingLayerName(), "NPC");
  EXPECT_EQ(sprite().sortingOrder, 0);

  // Sixty steps of 1/60 are one second, long enough for several distance checks to find 2.5 units
  // and leave the window open.
  for (int i = 0; i < 60; ++i) engine.RunFrame();
  EXPECT_TRUE(window->activeSelf()) << "closed within 3 units";
  // Stepping in and out again keeps one check running, not two.
  MoveTo(player(), {0, 1});
  MoveTo(player(), {0, 2.5f});
  EXPECT_EQ(engine.runningRoutines(), others + 1);

  // Set directly rather than through MoveTo, which would run a frame before the start time is
  // read.
  player().transform().SetPosition({0, 3.01f, 0});
  const double from = engine.time();
  while (window->activeSelf() && engine.time() - from < 1) engine.RunFrame();
  EXPECT_FALSE(window->activeSelf());
  // The window may take up to 0.2 seconds to close; the small margin absorbs rounding in the
  // summed frame times.
  EXPECT_LE(engine.time() - from, 0.2 + 1e-6);
  EXPECT_EQ(engine.runningRoutines(), others);
}

}  // namespace
}  // namespace q
