// The dungeon: two entries a calendar day (renewed after midnight within the same run), each
// saved at once; the stay's countdown from 30:0 to 0:0 and the way back to town with the town's
// revive place; one countdown at a time; leaving early and stuck recovery; the question naming
// the dungeon as written.
#include <gtest/gtest.h>

#include "engine/text/rich_text.hpp"
#include "engine/ui/text_log.hpp"
#include "npc/dialog_prefab_info.hpp"
#include "npc_services_world.hpp"
#include "save/save_dates.hpp"

namespace q::testing {
namespace {

using DungeonTest = NpcServicesTest;

constexpr std::string_view kFeedLine = "\n[系]进入了梦境副本(初级)";

// The entering lines of the feed; one repeated in a row is counted at its end ("（×2）").
int FeedLines(const std::string& feed) {
  int n = 0;
  for (auto at = feed.find(kFeedLine); at != std::string::npos; at = feed.find(kFeedLine, at + 1)) {
    ++n;
    for (int times = 2; times < 10; ++times)
      if (feed.compare(at + kFeedLine.size(), TextLog::RepeatMark(times).size(),
                       TextLog::RepeatMark(times)) == 0)
        n += times - 1;
  }
  return n;
}

TEST_F(DungeonTest, TwoEntriesADayThenTheRefusalAndAfterMidnightTheNextDaysEntries) {
  Talk(kDungeon, "梦境<b>副本");
  dialog->dungeonBtn->onClick.Invoke();
  EXPECT_FALSE(Shown(dialog->dungeonBtn));
  EXPECT_TRUE(confirm->activeSelf());
  EXPECT_EQ(text::StripRichText(question->text), "确认进入梦境<b>副本？") << "the name as written";
  world->RunFor(kTextSpeed);
  EXPECT_EQ(Label(), "梦境副本可以产出许多强力装备，不过可小心有命进去没命出来啊。");

  Button(confirm, "Box/ConfirmEnterDungeon")->onClick.Invoke();
  EXPECT_EQ(dungeon->dungeonTimes, 1);
  EXPECT_EQ(world->save->remainingDungeonTimes, 1);
  EXPECT_EQ(world->save->enterDungeonTime, (DateTime{2026, 3, 14}));
  EXPECT_FALSE(confirm->activeSelf());
  EXPECT_EQ(question->text, "确认进入");
  EXPECT_EQ(Label(), "去吧，两刻钟后我会来带你离开");
  EXPECT_EQ(PlayerAt(), entry->transform().position());
  EXPECT_EQ(world->camera->maxPositon.get(), dungeonMax);
  EXPECT_EQ(world->camera->minPositon.get(), dungeonMin);
  EXPECT_EQ(battle->revivePlace.get(), revive);
  EXPECT_EQ(battle->reviveCameraMaxPostion.get(), dungeonMax);
  EXPECT_TRUE(dungeon->isInDungeon);
  EXPECT_EQ(FeedLines(world->Feed()), 1);
  // Saved with the entry, before any auto-save.
  GameData saved = OnDisk();
  EXPECT_EQ(saved.remainingDungeonTimes, 1);
  EXPECT_EQ(saved.enterDungeonTime, save::DateText(DateTime{2026, 3, 14}));

  dungeon->EndStay();
  world->RunFor(1);
  Enter();
  EXPECT_EQ(world->save->remainingDungeonTimes, 0);
  EXPECT_EQ(OnDisk().remainingDungeonTimes, 0);
  dungeon->EndStay();
  world->RunFor(1);
  const Vec3 inTown = PlayerAt();

  Enter();  // the third of the day
  EXPECT_EQ(dungeon->dungeonTimes, 0);
  EXPECT_FALSE(confirm->activeSelf());
  EXPECT_EQ(question->text, "确认进入");
  world->RunFor(kTextSpeed);
  EXPECT_EQ(Label(), "你今天的副本次数已经用完了，明天再来吧。");
  EXPECT_EQ(PlayerAt(), inTown);
  EXPECT_FALSE(dungeon->isInDungeon);
  EXPECT_EQ(FeedLines(world->Feed()), 2);

  // Midnight passes in the same run: the next attempt counts for the new day.
  SetFixedNow(DateTime{2026, 3, 15, 0, 0, 1});
  Enter();
  EXPECT_TRUE(dungeon->isInDungeon);
  EXPECT_EQ(world->save->remainingDungeonTimes, 1);
  EXPECT_EQ(world->save->enterDungeonTime, (DateTime{2026, 3, 15}));
  EXPECT_EQ(FeedLines(world->Feed()), 3);
}

TEST_F(DungeonTest, AStayCountsDownFromThirtyMinutesToZeroThenTheTownAndItsRevivePlace) {
  Enter();
  const double t0 = world->engine.time();
  EXPECT_TRUE(countDown->gameObject().activeSelf());
  EXPECT_EQ(countDown->text, "传出计时: 30:0");
  world->RunFor(1);
  EXPECT_EQ(countDown->text, "传出计时: 29:59");
  world->RunFor(1799);
  EXPECT_EQ(countDown->text, "传出计时: 0:0") << "1800 s in, the last second shows";
  EXPECT_TRUE(dungeon->isInDungeon);
  EXPECT_EQ(PlayerAt(), entry->transform().position());
  EXPECT_FALSE(world->ui->noticeText->gameObject().activeSelf());
  while (dungeon->isInDungeon) world->Frame();
  EXPECT_NEAR(world->engine.time() - t0, 1801, 2 * BagWorld::kStep);
  EXPECT_FALSE(countDown->gameObject().activeSelf());
  // The player is told why the dungeon is gone, in the notice and in the feed.
  EXPECT_TRUE(world->ui->noticeText->gameObject().activeSelf());
  EXPECT_EQ(world->ui->noticeText->text, EnterDungeon::kTimeUpNotice);
  EXPECT_TRUE(world->Feed().ends_with(EnterDungeon::kFeedTimeUp)) << world->Feed();
  EXPECT_EQ(PlayerAt(), world->townPosition->transform().position());
  EXPECT_EQ(world->camera->maxPositon.get(), world->townMax);
  EXPECT_EQ(world->camera->minPositon.get(), world->townMin);
  // A battle lost after the stay sends the player to town, not into the dungeon.
  EXPECT_EQ(battle->revivePlace.get(), world->townPosition);
  EXPECT_EQ(battle->reviveCameraMaxPostion.get(), world->townMax);
  EXPECT_EQ(battle->reviveCameraMinPostion.get(), world->townMin);
}

TEST_F(DungeonTest, StartingTheTimerAgainRestartsTheOneCountdownInsteadOfRunningTwo) {
  Enter();
  world->RunFor(10.5);
  EXPECT_EQ(countDown->text, "传出计时: 29:50");
  dungeon->CountDown();
  EXPECT_EQ(countDown->text, "传出计时: 30:0");
  for (const char* next : {"传出计时: 29:59", "传出计时: 29:58", "传出计时: 29:57"}) {
    world->RunFor(1);
    EXPECT_EQ(countDown->text, next);
  }
  dungeon->EndStay();
  world->RunFor(1);
  EXPECT_FALSE(countDown->gameObject().activeSelf());
  EXPECT_EQ(PlayerAt(), world->townPosition->transform().position());
}

// Through the exit and its leave button, or by stuck recovery: the stay ends within a second on
// the town position and the entry stays used.
TEST_F(DungeonTest, LeavingEarlyOrStuckRecoveryEndsTheStayWithinASecondInTown) {
  for (const bool byTheExit : {true, false}) {
    SCOPED_TRACE(byTheExit ? "the exit" : "stuck recovery");
    SetToday(2026, 4, byTheExit ? 1 : 2);
    Enter();
    world->RunFor(3);
    if (byTheExit) {
      world->Player().transform().SetPosition({230, -5, 0});
      world->Frame();
      EXPECT_TRUE(window->activeSelf());
      EXPECT_FALSE(dialog->enabled()) << "the window asks; it starts no conversation";
      EXPECT_EQ(Label(), "要白白浪费掉这次副本次数吗。");
      EXPECT_TRUE(confirm->activeSelf());
      EXPECT_EQ(question->text, "确定离开？");
      EXPECT_TRUE(Shown(exit->confirmLeaveDungeonBtn));
      EXPECT_FALSE(Shown(exit->confirmEnterDungeonBtn));
      exit->confirmLeaveDungeonBtn->onClick.Invoke();
      EXPECT_FALSE(window->activeSelf());
      EXPECT_FALSE(confirm->activeSelf());
      EXPECT_TRUE(dialog->enabled());
      EXPECT_TRUE(Shown(exit->confirmEnterDungeonBtn));
      EXPECT_FALSE(Shown(exit->confirmLeaveDungeonBtn));
    } else {
      world->ui->PlayerGetStuck();
      EXPECT_EQ(PlayerAt(), square->transform().position());
    }
    EXPECT_FALSE(dungeon->isInDungeon);
    world->RunFor(1);
    EXPECT_EQ(PlayerAt(), world->townPosition->transform().position());
    EXPECT_FALSE(countDown->gameObject().activeSelf());
    EXPECT_EQ(world->camera->maxPositon.get(), world->townMax);
    EXPECT_EQ(battle->revivePlace.get(), world->townPosition);
    EXPECT_EQ(world->save->remainingDungeonTimes, 1);
    // Left by the player's own doing: no word of a time-out.
    EXPECT_FALSE(world->ui->noticeText->gameObject().activeSelf());
    EXPECT_EQ(world->Feed().find(EnterDungeon::kFeedTimeUp), std::string::npos);
  }
}

}  // namespace
}  // namespace q::testing
