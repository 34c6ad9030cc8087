// The encounter and the opening: who starts a battle, what the snapshot and the HUDs show, the
// 2 s in which no command counts, and the player held still until the body is released.
#include "battle/arrival_grace.hpp"
#include "battle_test_support.hpp"
#include "engine/text/rich_text.hpp"
#include "world/map_exit/move_to_next_map.hpp"
#include "world/movement/local_movement.hpp"

namespace q::testing {
namespace {

TEST_F(BattleTest, OnlyTheLocalPlayerStartsABattle) {
  GameObject& boar = scene.AddMonster("野猪", {10, 4, 0});
  Body("别的玩家", {10, 4, 0});  // a remote avatar walks into it
  Frames(2);
  EXPECT_TRUE(boar.activeSelf());
  EXPECT_FALSE(scene.window->activeSelf());
  EXPECT_FALSE(battle.BattleRunning());

  Meet(boar);
  EXPECT_FALSE(boar.activeSelf());
  EXPECT_TRUE(scene.window->activeSelf());
  EXPECT_EQ(body(), BodyType::Static);
  EXPECT_EQ(battle.curMonster.get(), &boar);
  EXPECT_EQ(battle.curPlayer.get(), &player());
  EXPECT_EQ(battle.playerName, "小明");
}

TEST_F(BattleTest, TheHudsShowTheSnapshotAndTheOpeningLine) {
  GameObject& boar = scene.AddMonster("野猪", {10, 4, 0}, {.level = 7, .hp = 40});
  stats().baseHP = 120;
  stats().currentHP = 35;  // the battle starts from the HP the player has in the world
  stats().baseSP = 5;
  stats().currentSP = 4;
  Meet(boar);
  EXPECT_EQ(scene.enemyLevel->text, "Lv7");
  EXPECT_EQ(scene.enemyName->text, "山林野猪");
  EXPECT_EQ(scene.enemyHp->maxValue(), 40);
  EXPECT_EQ(scene.enemyHp->value(), 40);
  EXPECT_EQ(scene.hpValue->GetComponent<Text>()->text, "35/120");
  EXPECT_EQ(scene.spValue->GetComponent<Text>()->text, "4/5");
  EXPECT_EQ(scene.playerHp->maxValue(), 120);
  EXPECT_EQ(scene.playerHp->value(), 35);
  EXPECT_EQ(scene.dialog->text, "一只凶猛的山林野猪袭来！");
  EXPECT_EQ(scene.playerLevel->text, "Lv1");
  ASSERT_NE(system.playerFigure(), nullptr);
  EXPECT_EQ(system.playerFigure()->transform().parent(), &scene.playerStation->transform());
  EXPECT_EQ(system.enemyFigure()->transform().parent(), &scene.enemyStation->transform());
  EXPECT_EQ(PicId(system.enemyFigure()->GetComponent<Image>()->sprite), 11);
}

// A player just placed, as the world's player template makes it: with its arrival grace.
struct GraceTest : BattleTest {
  GraceTest() {
    player().AddComponent<ArrivalGrace>();
    Frame();  // the grace begins; the player's place is taken at the end of the frame
  }
  // A monster comes to where the player stands, as a patrol would.
  GameObject& MonsterAtThePlayer(const std::string& name) {
    return scene.AddMonster(name, player().transform().position());
  }
};

TEST_F(GraceTest, APlayerStandingWhereItWasPutMeetsNoMonsterForThreeSeconds) {
  GameObject& boar = MonsterAtThePlayer("野猪");
  RunFor(ArrivalGrace::kSeconds - 0.1);
  EXPECT_TRUE(boar.activeSelf());
  EXPECT_FALSE(battle.BattleRunning());
  EXPECT_FALSE(scene.window->activeSelf());
  RunFor(0.2);
  GameObject& wolf = MonsterAtThePlayer("狼");
  Frame();
  EXPECT_TRUE(battle.BattleRunning());
  EXPECT_EQ(battle.curMonster.get(), &wolf);
}

TEST_F(GraceTest, WalkingAwayEndsTheGraceAtOnce) {
  RunFor(0.5);
  player().transform().SetPosition(player().transform().position() + Vec3{1, 0, 0});
  Frame();
  GameObject& boar = scene.AddMonster("野猪", {10, 4, 0});
  Meet(boar);
  EXPECT_TRUE(battle.BattleRunning());
  EXPECT_EQ(battle.curMonster.get(), &boar);
}

TEST_F(GraceTest, AnArrivalThroughAMapExitBeginsANewGrace) {
  RunFor(ArrivalGrace::kSeconds + 0.1);
  auto& exit = engine.CreateObject("出口").AddComponent<MoveToNextMap>();
  exit.playerPosition = scene.hud.revivePoint;
  exit.cameraMaxPosition = scene.hud.reviveMax;
  exit.cameraMinPosition = scene.hud.reviveMin;
  scene.hud.parts.exits.push_back(&exit);
  scene.hud.Connect();
  player().transform().SetPosition(scene.hud.revivePoint->transform().position());
  exit.arrived(exit);
  Frame();
  GameObject& boar = MonsterAtThePlayer("野猪");
  RunFor(1);
  EXPECT_TRUE(boar.activeSelf());
  EXPECT_FALSE(battle.BattleRunning());
}

// A nickname with mark-up in it shows as typed on the player's HUD.
struct MarkupNickname : BattleTest {
  MarkupNickname() : BattleTest("<color=red>侠</color>") {}
};

TEST_F(MarkupNickname, IsEscapedOnTheHud) {
  GameObject& boar = scene.AddMonster("野猪", {10, 4, 0});
  Meet(boar);
  EXPECT_EQ(scene.playerName->text, text::EscapeForMarkup("<color=red>侠</color>"));
  EXPECT_NE(scene.playerName->text, "<color=red>侠</color>");
}

TEST_F(BattleTest, PressesDuringTheOpeningDoNothing) {
  GameObject& boar = scene.AddMonster("野猪", {10, 4, 0});
  Meet(boar);
  const double opened = engine.time();
  EXPECT_EQ(system.state, BattleState::START);
  EXPECT_FALSE(scene.buttons->activeSelf());
  while (engine.time() + kStep < opened + BattleSystem::kOpeningSeconds - 1e-9) {
    system.OnAttackButton();
    system.OnHealButton();
    Frame();
  }
  EXPECT_EQ(system.state, BattleState::START);
  EXPECT_EQ(battle.monsterCurrentHP, 8);
  EXPECT_EQ(battle.currentHP, 10);
  EXPECT_EQ(scene.dialog->text, "一只凶猛的山林野猪袭来！");
  Frame();  // 2 s after the encounter
  EXPECT_NEAR(engine.time() - opened, 2.0, 1e-9);
  EXPECT_EQ(system.state, BattleState::PLAYERTURN);
  EXPECT_TRUE(scene.buttons->activeSelf());
  EXPECT_EQ(scene.dialog->text, "我方回合");
}

TEST_F(BattleTest, TwoMonstersMetInOneStepGiveOneBattle) {
  GameObject& first = scene.AddMonster("野猪", {10, 4, 0});
  GameObject& second = scene.AddMonster("灰狼", {10, 4.2f, 0}, {.name = "竹林灰狼"});
  Meet(first);
  EXPECT_NE(first.activeSelf(), second.activeSelf()) << "one is fought, the other stays";
  GameObject& fought = first.activeSelf() ? second : first;
  EXPECT_EQ(battle.curMonster.get(), &fought);
  EXPECT_EQ(scene.enemyName->text, fought.GetComponent<MonsterStats>()->monsterName);
}

// The body is static from the encounter until one frame after the window hides; the player does
// not walk meanwhile, and a direction pressed before the battle is not kept for afterwards.
TEST_F(BattleTest, ThePlayerIsHeldUntilTheBodyIsReleased) {
  GameObject& boar = scene.AddMonster("野猪", {10, 4, 0}, {.hp = 4});
  LocalMovement walk;
  auto step = [&] { walk.Update(player().transform(), 5, nullptr, true); };
  scene.hud.ui->direction = {1, 0};
  scene.hud.ui->isMovingBtnUp = false;
  Meet(boar);
  const Vec3 met = player().transform().position();
  for (int i = 0; i < 30; ++i) {
    step();
    Frame();
  }
  EXPECT_EQ(player().transform().position(), met);
  EXPECT_EQ(scene.hud.ui->direction, Vec2{});

  Attack();
  ASSERT_TRUE(RunUntil([&] { return !scene.window->activeSelf(); }));
  EXPECT_EQ(body(), BodyType::Static);
  Frame();
  EXPECT_EQ(body(), BodyType::Static) << "the release starts one frame after the window hides";
  EXPECT_TRUE(battle.BattleRunning());
  Frame();
  EXPECT_EQ(body(), BodyType::Dynamic);
  EXPECT_FALSE(battle.BattleRunning());
  scene.hud.ui->direction = {1, 0};
  step();
  EXPECT_GT(player().transform().position().x, met.x);
}

TEST_F(BattleTest, APlayerGoneMidBattleEndsItWithoutAResult) {
  GameObject& boar = scene.AddMonster("野猪", {10, 4, 0}, {.damage = 1, .hp = 40});
  Meet(boar);
  Attack();
  Frames(20);  // in the middle of the lunge
  engine.Destroy(player());
  Frames(3);
  EXPECT_FALSE(scene.window->activeSelf());
  EXPECT_TRUE(boar.activeSelf()) << "the monster goes back onto the map";
  EXPECT_TRUE(scene.copperPaid.empty());
  Frames(3);
  EXPECT_FALSE(battle.BattleRunning());
  EXPECT_FALSE(scene.endWindow->activeSelf());
}

}  // namespace
}  // namespace q::testing
