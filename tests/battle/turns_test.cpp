// The turns: the hits and heals, the lunges and shakes, the timings and the idle loops.
#include <cmath>

#include "battle_test_support.hpp"

namespace q::testing {
namespace {

struct TurnsTest : BattleTest {
  Vec3 PlayerStation() { return scene.playerStation->transform().position(); }
  Vec3 EnemyStation() { return scene.enemyStation->transform().position(); }
  GameObject& Fight(const MonsterValues& v) {
    GameObject& m = scene.AddMonster("怪", {10, 4, 0}, v);
    Meet(m);
    return m;
  }
};

// With equal damage every turn, the attacks needed are the monster's HP over the damage, rounded
// up: a hit that leaves exactly 0 fells it, one that leaves 1 does not.
TEST_F(TurnsTest, AttacksNeededFollowTheMonstersHp) {
  for (int hp : {8, 9}) {
    SCOPED_TRACE(hp);
    Fight({.damage = 1, .hp = hp});
    int attacks = 0;
    while (system.state != BattleState::WON) {
      Attack();
      ++attacks;
      ASSERT_TRUE(RunUntil([&] { return InTurn() || system.state == BattleState::WON; }));
    }
    EXPECT_EQ(attacks, (hp + 3) / 4);
    ASSERT_TRUE(RunUntil([&] { return !battle.BattleRunning(); }));
  }
}

// An attack: the lunge at 10 units a frame to 100 units right of the monster, the strike 0.3 s
// later, the shake, both stations back exactly, the monster's turn 2.1 s after the lunge.
TEST_F(TurnsTest, AnAttackLungesStrikesAndHandsTheTurnOver) {
  Fight({.damage = 1, .hp = 40});
  const Vec3 home = PlayerStation(), enemyHome = EnemyStation();
  Attack();  // the press makes the lunge's first step
  EXPECT_NEAR(PlayerStation().x, home.x - 10, 1e-3);
  Frame();
  EXPECT_NEAR(PlayerStation().x, home.x - 20, 1e-3);
  ASSERT_TRUE(RunUntil([&] { return PlayerStation().x <= enemyHome.x + 100 + 1; }));
  const double arrived = engine.time();
  EXPECT_EQ(battle.monsterCurrentHP, 40);
  ASSERT_TRUE(RunUntil([&] { return scene.dialog->text == "攻击成功"; }));
  EXPECT_NEAR(engine.time() - arrived, 0.3 + kStep, 1e-6);
  EXPECT_EQ(battle.monsterCurrentHP, 36);
  EXPECT_EQ(scene.enemyHp->value(), 36);
  EXPECT_EQ(scene.enemyHpText->text, "36/40");
  // The damage floats up from the monster, fades and is gone before the monster's turn.
  EXPECT_TRUE(scene.enemyHit->gameObject().activeSelf());
  EXPECT_EQ(scene.enemyHit->text, "-4");
  EXPECT_FALSE(scene.playerHit->gameObject().activeSelf());
  const Vec3 from = scene.enemyHit->transform().localPosition();
  EXPECT_EQ(PicId(system.playerFigure()->GetComponent<Image>()->sprite), 3);
  EXPECT_NEAR(EnemyStation().x, enemyHome.x - 15, 1e-3);
  EXPECT_NEAR(EnemyStation().y, enemyHome.y + 15, 1e-3);
  Frames(45);
  EXPECT_GT(scene.enemyHit->transform().localPosition().y, from.y + 30);
  EXPECT_LT(scene.enemyHit->color.a, 1);
  ASSERT_TRUE(RunUntil([&] { return scene.dialog->text == "敌方回合"; }));
  EXPECT_NEAR(engine.time() - arrived, 2.1 + kStep, 1e-6);
  EXPECT_FALSE(scene.enemyHit->gameObject().activeSelf());
  EXPECT_EQ(PlayerStation(), home);
  EXPECT_EQ(EnemyStation(), enemyHome);
  EXPECT_EQ(system.state, BattleState::ENEMYTURN);
  EXPECT_FALSE(scene.buttons->activeSelf());

  // The monster's turn: 1 s of its line, its lunge, the hit, back to the player after 2.1 s.
  ASSERT_TRUE(RunUntil([&] { return battle.currentHP < 10; }));
  EXPECT_EQ(battle.currentHP, 9);
  EXPECT_EQ(scene.hpValue->GetComponent<Text>()->text, "9/10");
  EXPECT_TRUE(scene.playerHit->gameObject().activeSelf());
  EXPECT_EQ(scene.playerHit->text, "-1");
  EXPECT_EQ(PicId(system.enemyFigure()->GetComponent<Image>()->sprite), 13);
  ASSERT_TRUE(RunUntil([&] { return InTurn(); }));
  EXPECT_EQ(scene.dialog->text, "我方回合");
  EXPECT_EQ(PlayerStation(), home);
  EXPECT_EQ(EnemyStation(), enemyHome);
}

TEST_F(TurnsTest, ALungeFollowsAStationThatMoves) {
  Fight({.hp = 40});
  Attack();
  Frames(10);
  scene.enemyStation->transform().SetPosition(EnemyStation() + Vec3{0, 60, 0});
  const Vec3 target = EnemyStation() + Vec3{100, 0, 0};
  ASSERT_TRUE(RunUntil([&] { return scene.dialog->text == "攻击成功"; }));
  EXPECT_LE(Vec3::Distance(PlayerStation(), target), 1.0f);
}

TEST_F(TurnsTest, HealsRestoreFiveUpToTheMaximumAndNeverLower) {
  struct Case {
    int current, max, healed;
  } cases[] = {{3, 10, 8}, {118, 120, 120}, {120, 120, 120}, {130, 120, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    stats().currentHP = c.current;
    stats().baseHP = c.max;
    GameObject& m = Fight({.damage = 1, .hp = 40});
    Heal();
    Frame();
    EXPECT_EQ(battle.currentHP, c.healed);
    EXPECT_EQ(scene.dialog->text, "治疗成功");
    // What the heal restored floats up, never more than it did.
    EXPECT_EQ(scene.playerHit->text,
              "+" + std::to_string(c.healed - c.current > 0 ? c.healed - c.current : 0));
    EXPECT_EQ(battle.monsterCurrentHP, 40);
    // The heal takes the whole turn: the monster's turn follows 2 s later.
    const double healed = engine.time();
    ASSERT_TRUE(RunUntil([&] { return scene.dialog->text == "敌方回合"; }));
    EXPECT_NEAR(engine.time() - healed, 2.0, kStep + 1e-6);
    // End the battle by hand for the next case.
    scene.window->SetActive(false);
    m.SetActive(false);
    ASSERT_TRUE(RunUntil([&] { return !battle.BattleRunning(); }));
  }
}

TEST_F(TurnsTest, HpGoesBelowZeroAndShowsSoWhileSpNeverChanges) {
  stats().baseHP = 120;
  stats().currentHP = 2;
  Fight({.damage = 5, .hp = 400});
  Attack();
  ASSERT_TRUE(RunUntil([&] { return battle.currentHP < 2; }));
  EXPECT_EQ(scene.hpValue->GetComponent<Text>()->text, "-3/120");
  EXPECT_EQ(scene.spValue->GetComponent<Text>()->text, "5/5");
  EXPECT_EQ(scene.playerSp->value(), 5);
  ASSERT_TRUE(RunUntil([&] { return system.state == BattleState::LOST; }));
}

// A hit below zero counts as zero: it never heals the one who takes it.
TEST_F(TurnsTest, HitsAreNeverNegative) {
  stats().baseDamage = -4;
  Fight({.damage = -5, .hp = 20});
  Attack();
  ASSERT_TRUE(RunUntil([&] { return InTurn(); }));
  EXPECT_EQ(battle.monsterCurrentHP, 20);
  EXPECT_EQ(battle.currentHP, 10);
  EXPECT_TRUE(system.PlayerTakeDamage(10));
  EXPECT_FALSE(system.MonsterTakeDamage(-100));
  EXPECT_EQ(battle.monsterCurrentHP, 20);
}

// An idle loop looks at its flag once a second. A strike that comes just after a look clears the
// flag and sets it again before the next: that loop goes on beside the new one the attack starts,
// unless the attack ends it. Over a battle the loops must not pile up.
TEST_F(TurnsTest, IdleLoopsDoNotPileUp) {
  Fight({.damage = 1, .hp = 400});
  double loopStart = engine.time();  // the opening's loops start with the encounter
  constexpr double kPressToStrike = 1.0 + 10 * kStep + 0.3;  // a 70-frame lunge, then 0.3 s
  std::vector<std::size_t> running;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(RunUntil([&] { return InTurn(); }));
    running.push_back(engine.runningRoutines());
    auto phase = [&] { return std::fmod(engine.time() + kPressToStrike - loopStart, 1.0); };
    while (phase() < 0.03 || phase() > 0.12) Frame();
    system.OnAttackButton();
    ASSERT_TRUE(RunUntil([&] { return scene.dialog->text == "攻击成功"; }));
    loopStart = engine.time() + 0.8;
  }
  ASSERT_TRUE(RunUntil([&] { return InTurn(); }));
  running.push_back(engine.runningRoutines());
  EXPECT_EQ(running, std::vector<std::size_t>(running.size(), running.front()));
}

}  // namespace
}  // namespace q::testing
