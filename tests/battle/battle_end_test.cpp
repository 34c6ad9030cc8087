// The end of a battle: the rewards of a win and their texts, the revive after a loss, the end
// window's timing, the drop and the respawns.
#include "battle/battle_texts.hpp"
#include "battle_test_support.hpp"

namespace q::testing {
namespace {

struct EndTest : BattleTest {
  // Meets the monster and attacks until the battle is decided; the time EndBattle started.
  double FightOut(GameObject& monster) {
    Meet(monster);
    while (system.state != BattleState::WON && system.state != BattleState::LOST) {
      Attack();
      EXPECT_TRUE(RunUntil([&] {
        return InTurn() || system.state == BattleState::WON || system.state == BattleState::LOST;
      }));
    }
    return engine.time();
  }
  bool LogHas(const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

TEST(MoneyText, GoldSilverAndCopperWithZeros) {
  EXPECT_EQ(
      battle::MoneyText(123456),
      "<color=yellow>+12金</color><color='#C0C0C0'>34银</color><color='#CD661D'>56铜</color>");
  EXPECT_EQ(battle::MoneyText(99),
            "<color=yellow>+0金</color><color='#C0C0C0'>0银</color><color='#CD661D'>99铜</color>");
  EXPECT_EQ(battle::MoneyText(0),
            "<color=yellow>+0金</color><color='#C0C0C0'>0银</color><color='#CD661D'>0铜</color>");
  EXPECT_EQ(battle::MoneyWords(123456), "12金34银56铜");
  EXPECT_EQ(battle::MoneyWords(50000), "5金");
  EXPECT_EQ(battle::MoneyWords(0), "0铜");
}

TEST_F(EndTest, AWinPaysRestoresAndDropsBesideTheMonster) {
  GameObject& boar = scene.AddMonster("野猪", {10, 4, 0}, {.damage = 3, .hp = 8});
  stats().currentExp = 4;
  const double ended = FightOut(boar);
  ASSERT_EQ(system.state, BattleState::WON);
  EXPECT_EQ(battle.currentHP, 7);
  EXPECT_EQ(stats().currentHP, 10) << "full health after the battle";
  EXPECT_EQ(stats().currentExp, 34);
  EXPECT_EQ(scene.copperPaid, std::vector<int>{123456});
  ASSERT_EQ(scene.dropped.size(), 1u);
  EXPECT_EQ(scene.dropped[0].itemId, 5);
  EXPECT_EQ(scene.dropped[0].where, Vec3(10, 6, 0));
  EXPECT_EQ(scene.dropped[0].parent, scene.monsters);
  EXPECT_EQ(scene.dialog->text, "战斗<color=green>胜利</color>");
  EXPECT_EQ(scene.title->text, "战斗<color=green>胜利</color>");
  EXPECT_EQ(scene.exp->text, "<color=yellow>+30</color>");
  EXPECT_EQ(scene.money->text, battle::MoneyText(123456));
  EXPECT_EQ(scene.reward->text,
            "敌人仓皇逃窜，你隐约看到<color=#FFFFFF>桃木护符</color>从它身上掉了下来。");
  EXPECT_TRUE(LogHas("战斗结束，获得123456铜钱和30经验。"));
  const std::string feed =
      "\n[系]击败了山林野猪，获得<color=yellow>30</color>点经验和<color=yellow>12金34银56铜</"
      "color>。";
  EXPECT_TRUE(scene.hud.smallChannel->text.ends_with(feed)) << scene.hud.smallChannel->text;
  EXPECT_TRUE(scene.hud.systemChannel->text.ends_with(feed));

  // The end window 1 s after the end began, the battle window gone 1 s later, the end window
  // closed 4 s after the frame that saw it.
  ASSERT_TRUE(RunUntil([&] { return scene.endWindow->activeSelf(); }));
  EXPECT_NEAR(engine.time() - ended, 1.0, kStep + 1e-6);
  EXPECT_TRUE(scene.window->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return !scene.window->activeSelf(); }));
  EXPECT_NEAR(engine.time() - ended, 2.0, kStep + 1e-6);
  EXPECT_EQ(system.playerFigure(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return !scene.endWindow->activeSelf(); }));
  EXPECT_NEAR(engine.time() - ended, 1.0 + kStep + 4.0, kStep + 1e-6);

  // The monster stays away until reloadTime after the respawn check of the next frame.
  EXPECT_FALSE(boar.activeSelf());
  ASSERT_TRUE(RunUntil([&] { return boar.activeSelf(); }));
  EXPECT_NEAR(engine.time() - ended, 1.0 + kStep + battle.reloadTime, kStep + 1e-6);
  EXPECT_TRUE(LogHas("已reload野猪"));
}

TEST_F(EndTest, ALossRevivesThePlayerWithTheReviveBoundsAndPaysNothing) {
  GameObject& bandit = scene.AddMonster("山贼", {10, 4, 0}, {.damage = 6, .hp = 40});
  stats().currentExp = 4;
  const double ended = FightOut(bandit);
  ASSERT_EQ(system.state, BattleState::LOST);
  EXPECT_EQ(stats().currentHP, 10);
  EXPECT_EQ(stats().currentExp, 4);
  EXPECT_TRUE(scene.copperPaid.empty());
  EXPECT_TRUE(scene.dropped.empty());
  EXPECT_EQ(player().transform().position(), scene.hud.revivePoint->transform().position());
  EXPECT_EQ(scene.hud.camera->maxPositon.get(), scene.hud.reviveMax);
  EXPECT_EQ(scene.hud.camera->minPositon.get(), scene.hud.reviveMin);
  EXPECT_EQ(scene.dialog->text, "战斗<color=\"#FF0000\">失败</color>");
  EXPECT_EQ(scene.title->text, "战斗<color=\"#FF0000\">失败</color>");
  EXPECT_EQ(scene.exp->text, "+0");
  EXPECT_EQ(scene.money->text, "+0");
  EXPECT_EQ(scene.reward->text, "战斗失败，您已回到出生点。");
  EXPECT_TRUE(scene.hud.smallChannel->text.ends_with(
      "\n[系]<color=#FF6A6A>不敌山林野猪</color>，您已回到出生点。"));
  // The monster is back 2 s after the end began, with the battle window gone.
  ASSERT_TRUE(RunUntil([&] { return bandit.activeSelf(); }));
  EXPECT_NEAR(engine.time() - ended, 2.0, kStep + 1e-6);
  EXPECT_FALSE(scene.window->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return !battle.BattleRunning(); }));
  EXPECT_EQ(body(), BodyType::Dynamic);
}

TEST_F(EndTest, AnEmptyDropListDropsNothingAndSaysSo) {
  GameObject& boar = scene.AddMonster("野猪", {10, 4, 0}, {.hp = 4, .drops = {}});
  FightOut(boar);
  ASSERT_EQ(system.state, BattleState::WON);
  EXPECT_TRUE(scene.dropped.empty());
  EXPECT_EQ(scene.copperPaid.size(), 1u);
  EXPECT_EQ(scene.reward->text, "敌人仓皇逃窜，什么也没有留下。");
  EXPECT_TRUE(LogHas("怪物山林野猪的掉落列表是空的，没有掉落物品。"));
}

// Each appearance draws the rewards anew, within the kind's ranges (lower end included, upper
// end excluded), and both battles start from the record's HP.
TEST_F(EndTest, RewardsAreDrawnOnEveryAppearance) {
  GameObject& m = scene.AddMonster("狼", {40, 4, 0});
  auto& s = *m.GetComponent<MonsterStats>();
  s.minExperience = 500;
  s.maxExperience = 503;
  s.minMoney = 0;
  s.maxMoney = 3;
  std::set<int> exps, moneys;
  for (int i = 0; i < 200; ++i) {
    m.SetActive(false);
    m.SetActive(true);
    exps.insert(s.deathExperience);
    moneys.insert(s.deathMoney);
  }
  EXPECT_EQ(exps, (std::set<int>{500, 501, 502}));
  EXPECT_EQ(moneys, (std::set<int>{0, 1, 2}));
}

// A monster gets one respawn however many checks see it hidden, and a respawn never shows the
// monster being fought.
TEST_F(EndTest, OneRespawnPerMonsterAndNeverMidBattle) {
  GameObject& wolf = scene.AddMonster("狼", {10, 4, 0}, {.damage = 1, .hp = 40});
  Frame();  // the first check: everything is shown
  wolf.SetActive(false);
  battle.reloadOrNot = true;
  Frame();
  const double first = engine.time();
  RunFor(4);
  battle.reloadOrNot = true;  // another won battle, 4 s later
  Frame();
  EXPECT_TRUE(LogHas("目标怪：狼已在等待刷新"));
  ASSERT_TRUE(RunUntil([&] { return wolf.activeSelf(); }));
  EXPECT_NEAR(engine.time() - first, battle.reloadTime, kStep + 1e-6);
  // Met again at once; the later check's respawn would have come 4 s later, mid-battle.
  Meet(wolf);
  ASSERT_FALSE(wolf.activeSelf());
  RunFor(6);
  EXPECT_FALSE(wolf.activeSelf());
  EXPECT_TRUE(scene.window->activeSelf());
}

}  // namespace
}  // namespace q::testing
