// The world HUD: start-up, the per-frame displays, the off-line panel, the menu handlers and
// their timed panels, stuck recovery, the loading bar, the moving-mode switch and the feed.
#include <functional>
#include <string>
#include <vector>

#include "engine/text/rich_text.hpp"
#include "world_test_support.hpp"

namespace q::testing {
namespace {

// Each test gets a fresh scene around the fixture's engine. Building it starts nothing: UIManager
// begins its work in the first Frame(), so a test may still swap references or preset texts before
// that call.
struct HudTest : EngineTest {
  HudScene scene{engine};
  UIManager& ui = *scene.ui;

  // The sign-in must come before the first frame, because that frame makes the player and names it
  // after the nickname. A derived fixture passes another name here.
  explicit HudTest(const std::string& nickname = "小明") { SignIn(nickname); }

  // Frames until `obj`'s shown state changes; the engine time of that frame since `from`.
  double ShownFor(const GameObject& obj, double from, double limit = 5) {
    while (obj.activeSelf() && engine.time() - from < limit) Frame();
    // Reaching `limit` ends the loop too, so a panel that never hides yields about 5 s and fails
    // the caller's EXPECT_NEAR instead of hanging the test.
    return engine.time() - from;
  }
};

TEST_F(HudTest, StartFixesTheFrameRateAndMakesTheNamedPlayerAtTheBirthPoint) {
  Frame();
  EXPECT_EQ(UIManager::instance, &ui);
  EXPECT_EQ(engine.targetFrameRate(), 120);
  ASSERT_TRUE(ui.player);
  // The player is a separate object from the template. The template stays out of the scene and, as
  // checked below, keeps its own name when the player is renamed.
  EXPECT_NE(&scene.player(), &scene.playerTemplate);
  EXPECT_TRUE(scene.player().inScene());
  EXPECT_EQ(scene.player().transform().position(), Vec3(3, 4, 0));
  EXPECT_FALSE(scene.playerTemplate.inScene());

  Frame();  // the player's own components start in the frame after it was made
  EXPECT_EQ(scene.player().name, "小明");
  EXPECT_EQ(scene.player().FindChild("RoleName")->GetComponent<Text>()->text, "小明");
  EXPECT_EQ(scene.playerTemplate.name, "玩家");
  Frames(3);
  EXPECT_FALSE(scene.offLine->activeSelf()) << "the rename must not count as going off-line";
}

TEST_F(HudTest, LevelTextAndExpBarFollowInTheSameFrameTheStatsPanelEveryHalfSecond) {
  Frames(2);
  const std::string before = scene.playerStats->text;
  // rfind with position 0 can only match at the very start, so this is a prefix test; the rest of
  // the panel is left open here.
  EXPECT_EQ(before.rfind("等级：1\n经验：0/10\n", 0), 0u) << before;

  PlayerStats& s = scene.stats();
  s.playerLevel = 12;
  s.currentExp = 300;
  s.levelUpExp = 1440;
  s.baseEvation = 16.5f;
  // A value without a finite decimal form shows how the panel writes floats: 33.33333, seven
  // digits in all, while 16.5 and 100 get no padding zeros.
  s.baseHitRate = 100.0f / 3;
  s.baseCritical = 100;
  s.baseResisitance = 7;
  Frame();
  EXPECT_EQ(scene.levelText->text, "12");
  EXPECT_EQ(scene.expBar->maxValue(), 1440);
  EXPECT_EQ(scene.expBar->value(), 300);
  // The level text and bar have already followed in this frame, but the panel must still hold the
  // old text, since its half second is not over.
  EXPECT_EQ(scene.playerStats->text, before);

  // The panel was written at 0 s; the next write is at 0.5 s.
  while (engine.time() + kStep < 0.5 - 1e-9) Frame();
  // The loop stops when one more step would reach 0.5 s, so this is the last frame with the old
  // text. The 1e-9 keeps rounding in the summed time from adding a frame too many.
  EXPECT_EQ(scene.playerStats->text, before);
  Frame();
  EXPECT_EQ(scene.playerStats->text,
            "等级：12\n经验：300/1440\n职业：侠客\n敏捷：1\n力量：1\n智慧：1\n气血：10\n"
            "法力：5\n物攻：4\n护甲：0\n躲闪：16.5\n命中：33.33333\n暴击：100\n抗性：7");
  EXPECT_EQ(scene.playerName->text, "小明");
}

TEST_F(HudTest, OffLinePanelChangesOnlyOnTransitions) {
  Frames(2);
  ASSERT_FALSE(scene.offLine->activeSelf());
  scene.offLine->SetActive(true);  // shown by something else: no frame hides it
  Frame();
  EXPECT_TRUE(scene.offLine->activeSelf());
  scene.offLine->SetActive(false);

  // An inactive player cannot be found by its name, which is what counts as being off-line.
  scene.player().SetActive(false);
  Frame();
  EXPECT_TRUE(scene.offLine->activeSelf());
  scene.offLine->SetActive(false);  // closed by hand: it stays closed while still off-line
  Frames(3);
  EXPECT_FALSE(scene.offLine->activeSelf());

  scene.player().SetActive(true);
  // The panel was closed by hand above, so it is shown again here; otherwise the hiding on return
  // could not be seen.
  scene.offLine->SetActive(true);
  Frame();
  EXPECT_FALSE(scene.offLine->activeSelf()) << "back on-line";

  // Another active object bearing the player's name counts as found.
  GameObject& standIn = engine.CreateObject("小明");
  scene.player().SetActive(false);
  Frame();
  EXPECT_FALSE(scene.offLine->activeSelf());
  engine.Destroy(standIn);
  // Two frames leave one for the removal to take effect and one for the check to miss the name,
  // whichever comes first within a frame.
  Frame();
  Frame();
  EXPECT_TRUE(scene.offLine->activeSelf());

  engine.Destroy(scene.player());  // a destroyed player is missing too
  scene.offLine->SetActive(false);
  Frames(2);
  EXPECT_FALSE(scene.offLine->activeSelf()) << "already off-line: no new transition";
}

// Escape is keyboard play's (tests/keyboard): the HUD's manager leaves it alone.
TEST_F(HudTest, OnlyTheExitButtonQuits) {
  Frame();
  KeyDown(Key::Escape);
  EXPECT_FALSE(scene.exitGameUI->activeSelf());
  EXPECT_FALSE(engine.quitRequested());
  ui.ExitGameBtnOnClicked();
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(HudTest, TheExitConfirmationSaysInTheDungeonThatTheDaysEntryIsSpent) {
  GameObject& dungeonMin = engine.CreateObject("DungeonMin");
  GameObject& dungeonMax = engine.CreateObject("DungeonMax");
  dungeonMin.transform().SetPosition({100, 100, 0});
  dungeonMax.transform().SetPosition({120, 120, 0});
  ui.dungeonMinPosition = &dungeonMin;
  ui.dungeonMaxPosition = &dungeonMax;
  // The note is a child of the exit panel, so the test reads its own flag with activeSelf(), which
  // does not depend on whether the panel is shown.
  ui.exitInDungeonNote = &engine.CreateObject("DungeonNote", &scene.exitGameUI->transform());
  Frame();
  // Going in, out and in again shows that the note is decided anew at each question: it must be
  // switched off as well as on.
  for (bool inDungeon : {true, false, true}) {
    SCOPED_TRACE(inDungeon);
    // 110 lies between the markers' 100 and 120 on both axes; the origin lies outside them.
    scene.player().transform().SetPosition(inDungeon ? Vec3{110, 110, 0} : Vec3{0, 0, 0});
    ui.AskToExit();
    EXPECT_TRUE(scene.exitGameUI->activeSelf());
    EXPECT_EQ(ui.exitInDungeonNote->activeSelf(), inDungeon);
    // Closed again so that the next round proves AskToExit() opened the panel itself.
    scene.exitGameUI->SetActive(false);
  }
}

TEST_F(HudTest, MovingModeSwitch) {
  struct Case {
    int before;
    int after;
    bool joystickShown, buttonsShown;
    const char* line;
  };
  // Mode 1 is the joystick and 2 the buttons, and each leads to the other. Any other number, such
  // as 0, 3 or -1, is kept as it is and reported.
  const Case cases[] = {
      {2, 1, true, false, "\n[系]移动方式切换为摇杆。"},
      {1, 2, false, true, "\n[系]移动方式切换为按键。"},
      {0, 0, false, true, "\n[系]没有启用任何一种移动方式。"},
      {3, 3, false, true, "\n[系]没有启用任何一种移动方式。"},
      {-1, -1, false, true, "\n[系]没有启用任何一种移动方式。"},
  };
  Frame();
  for (const auto& c : cases) {
    // The rounds share one scene, so the controls and both feeds are reset first. With the feeds
    // emptied, the same line in three successive rounds is expected plain, without a repeat count.
    scene.joystick->SetActive(false);
    scene.buttons->SetActive(true);
    scene.smallChannel->text.clear();
    scene.systemChannel->text.clear();
    ui.movingMode = static_cast<UIManager::MovingMode>(c.before);  // as the scene data gives it
    ui.SwitchMovingMode();
    EXPECT_EQ(static_cast<int>(ui.movingMode), c.after) << c.before;
    EXPECT_EQ(scene.joystick->activeSelf(), c.joystickShown) << c.before;
    EXPECT_EQ(scene.buttons->activeSelf(), c.buttonsShown) << c.before;
    EXPECT_EQ(scene.smallChannel->text, c.line) << c.before;
    EXPECT_EQ(scene.systemChannel->text, c.line) << c.before;
  }
}

TEST_F(HudTest, TwoSwitchesInARowReturnToTheFirstModeWithTwoLines) {
  Frame();
  ui.SwitchMovingMode();
  ui.SwitchMovingMode();
  // The scene starts with the direction buttons, so the first switch goes to the joystick and the
  // second comes back.
  EXPECT_EQ(ui.movingMode, UIManager::MovingMode::DirectionButtons);
  EXPECT_FALSE(scene.joystick->activeSelf());
  EXPECT_TRUE(scene.buttons->activeSelf());
  const std::string both = "\n[系]移动方式切换为摇杆。\n[系]移动方式切换为按键。";
  EXPECT_EQ(scene.smallChannel->text, both);
  EXPECT_EQ(scene.systemChannel->text, both);
}

TEST_F(HudTest, StuckRecoveryGoesToTheSquareWithItsBoundsMessageAndLoadingBar) {
  Frames(2);
  scene.player().transform().SetPosition({-7, 8, 0});
  // Taken before the call, because the loading panel and the message are both timed from this one
  // moment.
  double t0 = engine.time();
  ui.PlayerGetStuck();
  EXPECT_EQ(scene.player().transform().position(), Vec3(100, 50, 0));
  // The bounds move together with the player. With the old ones the camera would be clamped to the
  // area the player has just left.
  EXPECT_EQ(scene.camera->maxPositon.get(), scene.squareMax);
  EXPECT_EQ(scene.camera->minPositon.get(), scene.squareMin);
  EXPECT_EQ(scene.battle->revivePlace.get(), scene.revivePoint) << "revive place untouched";
  EXPECT_EQ(scene.battle->reviveCameraMaxPostion.get(), scene.reviveMax);
  EXPECT_EQ(scene.disengage->text, "已脱离卡死");
  EXPECT_TRUE(scene.disengage->gameObject().activeSelf());
  EXPECT_TRUE(scene.loadingPanel->activeSelf());

  // The bounds are swapped at once, but the camera itself is only clamped during a frame. It must
  // then be within 10 units of the arrival point (100, 50) on each axis.
  Frame();
  Vec3 cam = scene.camera->transform().position();
  EXPECT_TRUE(cam.x >= 90 && cam.x <= 110 && cam.y >= 40 && cam.y <= 60) << cam.x << "," << cam.y;

  // The shorter wait has to be measured first, since ShownFor advances the time: the panel goes at
  // 1.5 s, and the message, still shown then, at 2.0 s from the same start.
  EXPECT_NEAR(ShownFor(*scene.loadingPanel, t0), 1.5, 1e-6);
  EXPECT_TRUE(scene.disengage->gameObject().activeSelf());
  EXPECT_NEAR(ShownFor(scene.disengage->gameObject(), t0), 2.0, 1e-6);
}

TEST_F(HudTest, LoadingBarStepsEveryPointThreeSecondsAndHidesAtOnePointFive) {
  Frame();
  // A leftover value, so that the 0 below proves the routine resets the bar. It does so before its
  // first wait, as no frame runs in between.
  scene.loadingBar->SetValue(0.9f);
  double t0 = engine.time();
  ui.StartRoutine(ui.LoadingSlider());
  EXPECT_TRUE(scene.loadingPanel->activeSelf());
  EXPECT_EQ(scene.loadingBar->value(), 0);

  struct Change {
    int frame;
    float value;
  };
  std::vector<Change> seen;
  float last = 0;
  int hiddenAt = -1;
  for (int f = 1; f <= 100 && hiddenAt < 0; ++f) {
    Frame();
    // Only changes are recorded; the assignment inside the braces stores the new value and makes
    // it the one to compare with next.
    if (scene.loadingBar->value() != last) seen.push_back({f, last = scene.loadingBar->value()});
    if (!scene.loadingPanel->activeSelf()) hiddenAt = f;
  }
  // Fatal on a wrong count, because the loop below indexes four entries.
  ASSERT_EQ(seen.size(), 4u);
  // At 60 frames a second 0.3 s is 18 frames, so the quarters fall on frames 18, 36, 54 and 72. A
  // full bar stays for another 18 frames, which puts the hiding at frame 90, or 1.5 s.
  const Change want[] = {{18, 0.25f}, {36, 0.5f}, {54, 0.75f}, {72, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].frame, want[i].frame) << i;
    EXPECT_EQ(seen[i].value, want[i].value) << i;
  }
  EXPECT_EQ(hiddenAt, 90);
  EXPECT_NEAR(engine.time() - t0, 1.5, 1e-6);
}

TEST_F(HudTest, TitleButtonsSetTheKindAndShowTheNoticeForTwoSecondsFromTheFirstPress) {
  struct Case {
    std::function<void(UIManager&)> press;
    const char* kind;
    const char* notice;
  };
  const Case cases[] = {
      {[](UIManager& u) { u.TitleMoneyBtn(); }, "money",
       "已切换为<color='#FFFF00'>金钱</color>称号"},
      {[](UIManager& u) { u.TitleLevelBtn(); }, "level",
       "已切换为<color='#00FF00'>等级</color>称号"},
  };
  Frame();
  for (const auto& c : cases) {
    double t0 = engine.time();
    c.press(ui);
    EXPECT_EQ(ui.titleStats, c.kind);
    EXPECT_EQ(scene.changeTitle->text, c.notice);
    RunFor(1);
    // The first copy hides the notice at 2 s although the second, started at 1 s, runs until 3 s.
    // A new press does not extend the display.
    c.press(ui);  // a second press within 2 s runs its own copy
    EXPECT_NEAR(ShownFor(scene.changeTitle->gameObject(), t0), 2.0, 1e-6);
    // This goes on to 3.5 s, past the end of the second copy, so no routine of this round is left
    // to hide the next round's notice.
    RunFor(1.5);  // the second copy ends without effect
    EXPECT_FALSE(scene.changeTitle->gameObject().activeSelf());
  }
}

TEST_F(HudTest, MenuPanels) {
  Frame();
  scene.announcement->SetActive(true);
  ui.ConfirmAnnouncement();
  EXPECT_FALSE(scene.announcement->activeSelf());

  ui.SystemMenuClicked();
  EXPECT_TRUE(scene.systemMenu->activeSelf());
  ui.SystemMenuClicked();
  EXPECT_FALSE(scene.systemMenu->activeSelf());

  // Each entry pairs a handler with the object it shows and the seconds until it hides. For the
  // chest that object is the parent of the text, not the text itself.
  struct Timed {
    std::function<void(UIManager&)> press;
    GameObject* panel;
    double seconds;
  };
  const Timed timed[] = {
      {[](UIManager& u) { u.PleaseWaitBtn(); }, scene.pleaseWait, 1},
      {[](UIManager& u) { u.GotChestTextBtn(); }, scene.gotChest->gameObject().parent(), 2},
  };
  for (const auto& t : timed) {
    double t0 = engine.time();
    t.press(ui);
    EXPECT_TRUE(t.panel->activeSelf()) << t.panel->name;
    EXPECT_NEAR(ShownFor(*t.panel, t0), t.seconds, 1e-6) << t.panel->name;
  }
  EXPECT_TRUE(scene.gotChest->gameObject().activeSelf()) << "only the chest panel is hidden";
}

TEST_F(HudTest, FeedKeepsTheNewestLinesInBothViewsAndCountsRepeats) {
  // Only the small view has a greeting, and it lacks the leading line break that feed lines carry.
  // That makes the two views differ by one character once it is dropped.
  scene.smallChannel->text = "欢迎";
  Frame();
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back("\n[系]<color='#FFFF00'>第" + std::to_string(i) + "行</color>");
    ui.AppendSystemFeed(lines.back());
    if (i % 500 == 0) Frame();  // laid out between lines, as in play
  }
  Frame();
  std::string newest;
  // The expected text is rebuilt from the last kFeedLines entries; everything older must have been
  // dropped.
  for (std::size_t i = lines.size() - UIManager::kFeedLines; i < lines.size(); ++i)
    newest += lines[i];
  EXPECT_EQ(scene.systemChannel->text, newest);
  // The welcome line was the oldest; the view starts with a line, not with an empty one.
  EXPECT_EQ(scene.smallChannel->text, newest.substr(1));
  // The views scroll: they stick to the end and draw only the lines in view.
  auto* view = scene.systemChannel->gameObject().GetComponent<ScrollText>();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->atBottom());
  auto [first, last] = view->visibleLines();
  // Sticking to the end means the first visible line is deep in the feed, and the span stays under
  // 100 lines however long the text is.
  EXPECT_GT(first, 1900u);
  EXPECT_LT(last - first, 100u);
  // The system view's text begins with a line break, so the layout has one empty line ahead of the
  // kFeedLines real ones.
  EXPECT_EQ(scene.systemChannel->layout().lines.size(), UIManager::kFeedLines + 1);

  // The same line again and again is one line with a count; another line is a line again.
  const std::string request = "\n[系]玩家乙向你发起交易请求。";
  for (int i = 0; i < 5000; ++i) {
    ui.AppendSystemFeed(request);
    // At i == 1 the line has been appended twice, the first time a count is due.
    if (i == 1) {
      EXPECT_TRUE(scene.systemChannel->text.ends_with(request + "（×2）"));
    }
  }
  ui.AppendSystemFeed("\n[系]别的事。");
  Frame();
  EXPECT_TRUE(scene.systemChannel->text.ends_with(request + "（×5000）\n[系]别的事。"));
  // Counting line breaks counts feed lines, as each begins with one. The small view has one fewer
  // because its text starts directly with a line.
  EXPECT_EQ(std::count(scene.systemChannel->text.begin(), scene.systemChannel->text.end(), '\n'),
            static_cast<long>(UIManager::kFeedLines));
  EXPECT_EQ(std::count(scene.smallChannel->text.begin(), scene.smallChannel->text.end(), '\n'),
            static_cast<long>(UIManager::kFeedLines - 1));
}

TEST_F(HudTest, AFeedViewWithoutScrollingGetsItAtStart) {
  Text& plain = ui::MakeText(*scene.canvas, "聊天框", ui::Place::Center({}, {400, 100}), "");
  // Replaced before the first frame, so that start-up finds a plain text without a ScrollText and
  // has to add one.
  ui.smallChannel = plain;
  Frame();
  auto* view = plain.gameObject().GetComponent<ScrollText>();
  ASSERT_NE(view, nullptr);
  // Fifty lines overflow the box of height 100, so being at the bottom requires an offset above 0.
  for (int i = 0; i < 50; ++i) ui.AppendSystemFeed("\n[系]第" + std::to_string(i) + "行");
  Frame();
  EXPECT_TRUE(view->atBottom());
  EXPECT_GT(view->offset(), 0);
}

// The name holds both a slash, which could be read as a path between objects, and a size tag,
// which could be read as markup.
struct MarkupNicknameTest : HudTest {
  MarkupNicknameTest() : HudTest("a/<size=200>b</size>") {}
};

TEST_F(MarkupNicknameTest, NicknameShowsAsTypedAndASlashDoesNotMakeThePlayerOffLine) {
  const std::string nickname = "a/<size=200>b</size>";
  RunFor(0.6);  // past the name panel's second write
  EXPECT_EQ(scene.player().name, nickname);
  EXPECT_FALSE(scene.offLine->activeSelf());
  Text* label = scene.player().FindChild("RoleName")->GetComponent<Text>();
  // Stripping gives what a reader sees. Had the nickname's tags been taken as markup, they would
  // be missing here.
  EXPECT_EQ(text::StripRichText(label->text), nickname);
  EXPECT_EQ(text::StripRichText(scene.playerName->text), nickname);
  EXPECT_EQ(text::ParseRichText(scene.playerName->text, {}).size(), 1u) << "one plain run";
}

}  // namespace
}  // namespace q::testing
