// Keyboard play in the real world scene on the fixed clock, through the automation driver's key
// steps: a held key walks as far as the direction button held as long, two keys walk a
// diagonal at the same pace, the key table's actions and Escape, nothing while a text field
// has the focus or below a modal window, and a rebound key.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/scene_probe.hpp"
#include "automation/driver.hpp"
#include "battle/battle_manager.hpp"
#include "battle/battle_system.hpp"
#include "battle/battle_texts.hpp"
#include "engine/ui/event_system.hpp"
#include "settings/settings_manager.hpp"
#include "world/hud/ui_manager.hpp"
#include "world_scene_fixture.hpp"

namespace q::testing {
namespace {

// This test takes no pictures.
struct NoScreenshots final : app::ScreenshotTaker {
  bool Take(const std::string&, std::string& error) override {
    error = "no screenshots here";
    return false;
  }
};

// The world with its welcome closed, and a way to run script steps on it.
struct ScriptedWorld {
  WorldScene world;
  NoScreenshots shots;
  app::GameSceneProbe probe{shots};
  std::ostringstream out;

  ScriptedWorld() { Play("click HUD/Announcement/Confirm\nframes 2"); }

  // Runs the script's steps on the world, a frame at a time.
  void Play(const std::string& script) {
    auto parsed = automation::ParseScript(script);
    ASSERT_EQ(parsed.error, "");
    automation::ScriptDriver driver(world.engine, std::move(parsed.steps), probe, out);
    world.engine.pollInput = [&](InputState& in) { driver.FeedInput(in); };
    for (int guard = 0; !driver.finished() && guard < 100000; ++guard) {
      world.Frame();
      driver.AfterFrame();
    }
    world.engine.pollInput = nullptr;
    ASSERT_TRUE(driver.finished());
    ASSERT_FALSE(driver.failed()) << driver.error();
  }
  Vec3 At() { return world.Player().transform().position(); }
  // Open ground south of the square: nothing solid within seven units up or right.
  void ToOpenGround() {
    world.Player().transform().SetPosition({26.5f, 10.5f, 0});
    Play("frames 2");
  }
  bool Shown(const std::string& path) { return world.Object(path).activeInHierarchy(); }
};

struct Keyboard : ::testing::Test, ScriptedWorld {};

// How far the player gets (and glides) on open ground.
Vec3 Walked(const std::string& script, bool joystick = false) {
  ScriptedWorld k;
  if (joystick) UIManager::instance->SwitchMovingMode();
  k.ToOpenGround();
  const Vec3 from = k.At();
  k.Play(script + "\nwait 1");
  return k.At() - from;
}

TEST(KeyboardWalk, HoldingDOneSecondGoesAsFarAsHoldingTheRightButton) {
  const Vec3 byKey = Walked("key D 1");
  const Vec3 byButton = Walked("hold HUD/MovingButton/右键 1");
  EXPECT_GT(byButton.x, 4.5f) << "a second at speed 5, and the glide";
  EXPECT_FLOAT_EQ(byKey.x, byButton.x);
  EXPECT_FLOAT_EQ(byKey.y, byButton.y);
  const Vec3 byArrow = Walked("key Right 1");
  EXPECT_FLOAT_EQ(byArrow.x, byButton.x);
  EXPECT_FLOAT_EQ(Walked("key D 1", true).x, byButton.x) << "with the joystick shown";
  const Vec3 up = Walked("key W 1");
  EXPECT_FLOAT_EQ(up.y, Walked("hold HUD/MovingButton/上键 1").y);
  EXPECT_GT(up.y, 4.5f);
  EXPECT_FLOAT_EQ(up.x, 0);
}

TEST_F(Keyboard, TwoKeysWalkADiagonalAtTheSamePace) {
  ToOpenGround();
  Play("keydown W\nkeydown D\nframes 2");
  // Over half a second with both keys down: up and right alike, 5 units a second in all.
  const Vec3 from = At();
  Play("frames 30");
  const Vec3 d = At() - from;
  EXPECT_NEAR(d.x, d.y, 1e-4f);
  EXPECT_NEAR(d.Magnitude(), 2.5f, 1e-3f);
  Play("keyup W\nkeyup D\nwait 1");
  const Vec3 stop = At();
  Play("frames 10");
  EXPECT_EQ(At().x, stop.x) << "let go, the player glides to a stop";
  EXPECT_EQ(At().y, stop.y);
}

TEST_F(Keyboard, TheKeyTableOpensClosesAndEscapeTakesTheFrontWindow) {
  Play("key B");
  EXPECT_TRUE(Shown("HUD/Bag"));
  Play("key M");
  EXPECT_TRUE(Shown("HUD/SystemMenu"));
  // Escape closes the window in front first: the menu (drawn above the bag), then the bag.
  Play("key Escape");
  EXPECT_FALSE(Shown("HUD/SystemMenu"));
  EXPECT_TRUE(Shown("HUD/Bag"));
  Play("key Escape");
  EXPECT_FALSE(Shown("HUD/Bag"));
  Play("key C");
  EXPECT_TRUE(Shown("HUD/EquipmentWindow"));
  Play("key C");
  EXPECT_FALSE(Shown("HUD/EquipmentWindow")) << "a window's key closes it too";
  // With none open, Escape opens the menu; the exit panel waits for the menu's exit button.
  Play("key Escape");
  EXPECT_TRUE(Shown("HUD/SystemMenu"));
  EXPECT_FALSE(Shown("HUD/ExitPanel"));
  Play("key Escape");
  EXPECT_FALSE(Shown("HUD/SystemMenu"));
}

// Keys press only what a tap could reach: nothing below the announcement (modal), nothing at all
// under the lost link's notice, which Escape does not close either.
TEST_F(Keyboard, KeysWaitBelowAModalWindowAndUnderTheLostLinksNotice) {
  world.Object("HUD/Announcement").SetActive(true);
  Play("frames 1\nkey B\nkey M");
  EXPECT_FALSE(Shown("HUD/Bag"));
  EXPECT_FALSE(Shown("HUD/SystemMenu"));
  Play("key Escape");
  EXPECT_FALSE(Shown("HUD/Announcement")) << "Escape answers the modal window in front";

  world.Object("Notices/ConnectionNotice").SetActive(true);
  Play("frames 1\nkey B\nkey Escape\nkey M");
  EXPECT_FALSE(Shown("HUD/Bag"));
  EXPECT_FALSE(Shown("HUD/SystemMenu"));
  EXPECT_TRUE(Shown("Notices/ConnectionNotice"));
  world.Object("Notices/ConnectionNotice").SetActive(false);
  Play("frames 1\nkey B");
  EXPECT_TRUE(Shown("HUD/Bag"));
}

TEST_F(Keyboard, EnterFocusesTheChatAndKeysWaitWhileATextFieldHasTheFocus) {
  Play("key Return");
  EXPECT_TRUE(Shown("HUD/ChatWindow"));
  ASSERT_NE(EventSystem::current()->editing(), nullptr);
  const Vec3 from = At();
  // Typing: the letters go into the field, not to the bag, the equipment or the walk.
  Play("keydown D\nkey B\nkey C\nkey Escape\nframes 20\nkeyup D");
  EXPECT_FALSE(Shown("HUD/Bag"));
  EXPECT_FALSE(Shown("HUD/EquipmentWindow"));
  EXPECT_TRUE(Shown("HUD/ChatWindow"));
  EXPECT_EQ(At().x, from.x);
  // Enter ends the editing (and sends); it does not focus the field again in that frame.
  Play("key Return\nframes 2");
  EXPECT_EQ(EventSystem::current()->editing(), nullptr);
  Play("key B");
  EXPECT_TRUE(Shown("HUD/Bag"));
}

TEST_F(Keyboard, SpaceTalksToTheNpcInRangeAndTurnsThePages) {
  Play("key Space");
  EXPECT_FALSE(Shown("HUD/DialogUI")) << "no NPC in range";
  world.Player().transform().SetPosition(
      world.Object("Map town/NPC/shop_keeper").transform().position());
  Play("frames 3\nkey Space");
  EXPECT_TRUE(Shown("HUD/DialogUI"));
  // Pages turn (the first press finishes the typing) until the dialogue closes.
  for (int i = 0; i < 40 && Shown("HUD/DialogUI"); ++i) Play("key E\nframes 2");
  EXPECT_FALSE(Shown("HUD/DialogUI"));
}

TEST_F(Keyboard, OneAndTwoAttackAndHealInABattle) {
  auto& system = *world.Object("HUD/BattleUI").GetComponent<BattleSystem>();
  auto turn = [&] {
    return world.RunUntil([&] {
      return system.state == BattleState::PLAYERTURN && system.battleButton->activeSelf();
    });
  };
  world.Player().transform().SetPosition(
      world.Object("Map bamboo_forest/Monsters/bamboo_forest_route1").transform().position());
  ASSERT_TRUE(turn());
  Play("key 2");
  EXPECT_FALSE(system.battleButton->activeSelf()) << "the heal took the turn";
  EXPECT_EQ(world.Object("HUD/BattleUI/Panel/DialogText").GetComponent<Text>()->text,
            battle::kHealLine);
  ASSERT_TRUE(turn());
  Play("key B\nkey 1");
  EXPECT_FALSE(Shown("HUD/Bag")) << "the HUD's keys wait for the battle's end";
  EXPECT_FALSE(system.battleButton->activeSelf()) << "the attack took the turn";
  Text& line = *world.Object("HUD/BattleUI/Panel/DialogText").GetComponent<Text>();
  EXPECT_TRUE(world.RunUntil([&] { return line.text == battle::kAttackLine; }, 2));
}

TEST_F(Keyboard, AReboundKeyTakesTheActionAndTheOldOneIsFree) {
  auto* settings = settings::SettingsManager::instance;
  ASSERT_NE(settings, nullptr);
  settings->OpenSettings();
  settings->BeginBinding(settings::KeyAction::Bag, 0);
  Play("key G");
  EXPECT_FALSE(Shown("HUD/Bag")) << "the key that is bound does nothing else";
  Play("key Escape");
  EXPECT_FALSE(Shown("HUD/Settings"));
  Play("key B");
  EXPECT_FALSE(Shown("HUD/Bag"));
  Play("key G");
  EXPECT_TRUE(Shown("HUD/Bag"));
}

}  // namespace
}  // namespace q::testing
