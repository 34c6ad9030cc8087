// The settings window's manager on the fixed clock: binding a key, the UI scale and the
// screen's limit, what reaches the file and when, and following the game menu's switches.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text.hpp"
#include "prefs_folder.hpp"
#include "settings/settings_manager.hpp"

namespace q::settings {
namespace {

struct Manager : ::testing::Test {
  testing::PrefsFolder prefs;
  Engine engine{{.fixedStep = 1.0 / 60}};
  GameObject& obj = engine.CreateObject("SettingsManager");
  SettingsManager& m = obj.AddComponent<SettingsManager>();
  GameObject& window = engine.CreateObject("Settings");
  Text& scale = engine.CreateObject("ScaleValue").AddComponent<Text>();
  Text& bag = engine.CreateObject("BagKey").AddComponent<Text>();
  int heard = 0;

  Manager() {
    m.settingsUI = &window;
    m.scaleValue = &scale;
    m.keyLabels[static_cast<std::size_t>(KeyAction::Bag)][0] = &bag;
    m.applyAudio = [this](const GameSettings&) { ++heard; };
    window.SetActive(false);
    engine.RunFrame();
  }
  // A key down for one frame, as the platform delivers it.
  void Press(Key k) {
    engine.pollInput = [k](InputState& in) { in.PressKey(k); };
    engine.RunFrame();
    engine.pollInput = [k](InputState& in) { in.ReleaseKey(k); };
    engine.RunFrame();
    engine.pollInput = nullptr;
  }
};

TEST_F(Manager, AKeyButtonTakesTheNextKeyAndEscapeLeavesItAsItWas) {
  m.OpenSettings();
  m.BeginBinding(KeyAction::Bag, 0);
  EXPECT_EQ(bag.text, "请按键");
  EXPECT_TRUE(m.TakesKeys());
  Press(Key::Backspace);  // an editing key is no binding: still waiting
  EXPECT_TRUE(m.TakesKeys());
  engine.pollInput = [](InputState& in) { in.PressKey(Key::G); };
  engine.RunFrame();
  EXPECT_EQ(m.settings.keys.KeyAt(KeyAction::Bag, 0), Key::G);
  EXPECT_EQ(bag.text, "G");
  EXPECT_TRUE(m.TakesKeys()) << "the frame of the binding keeps its key";
  engine.pollInput = [](InputState& in) { in.ReleaseKey(Key::G); };
  engine.RunFrame();
  engine.pollInput = nullptr;
  EXPECT_FALSE(m.TakesKeys());

  m.BeginBinding(KeyAction::Bag, 0);
  Press(Key::Escape);
  EXPECT_EQ(m.settings.keys.KeyAt(KeyAction::Bag, 0), Key::G);
  EXPECT_EQ(bag.text, "G");
  EXPECT_TRUE(window.activeSelf()) << "Escape ended the binding, not the window";
}

TEST_F(Manager, TheScaleStaysInItsRangeAndWithinWhatTheScreenAllows) {
  m.SetUiScale(3);
  EXPECT_FLOAT_EQ(m.settings.uiScale, kMaxUiScale);
  m.SetUiScale(0.2f);
  EXPECT_FLOAT_EQ(m.settings.uiScale, kMinUiScale);
  m.SetUiScale(1.0f);
  m.ScaleUp();
  m.ScaleUp();
  EXPECT_FLOAT_EQ(m.settings.uiScale, 1.2f);
  EXPECT_FLOAT_EQ(Canvas::PlayerScale(), 1.2f);
  EXPECT_EQ(scale.text, "120%");

  float fit = 1.1f;
  m.fitScale = [&fit] { return fit; };
  engine.RunFrame();
  EXPECT_FLOAT_EQ(m.appliedUiScale(), 1.1f);
  EXPECT_FLOAT_EQ(Canvas::PlayerScale(), 1.1f);
  EXPECT_EQ(scale.text, "110%（屏幕所限）");
  // A press up from the limit keeps the choice at the limit's next step.
  m.ScaleDown();
  EXPECT_FLOAT_EQ(m.settings.uiScale, 1.0f);
  fit = 2;  // a bigger window
  m.SetUiScale(1.2f);
  engine.RunFrame();
  EXPECT_FLOAT_EQ(Canvas::PlayerScale(), 1.2f);
  engine.Destroy(obj);
  engine.RunFrame();
  EXPECT_FLOAT_EQ(Canvas::PlayerScale(), 1) << "the next scene starts from its own settings";
}

TEST_F(Manager, ChangesReachTheFileSoonAndAtTheEndAndTheSoundAtOnce) {
  const int before = heard;
  m.SetMusicVolume(30);
  EXPECT_EQ(heard, before + 1);
  engine.RunFrame();
  PlayerPrefs::Reload();
  EXPECT_FLOAT_EQ(LoadSettings().musicVolume, 0.3f);
  // A drag changes the volume every frame; the file follows at most four times a second.
  m.SetMusicVolume(40);
  engine.RunFrame();
  PlayerPrefs::Reload();
  EXPECT_FLOAT_EQ(LoadSettings().musicVolume, 0.3f);
  for (int i = 0; i < 15; ++i) engine.RunFrame();
  PlayerPrefs::Reload();
  EXPECT_FLOAT_EQ(LoadSettings().musicVolume, 0.4f);
  m.ToggleMute();
  engine.Destroy(obj);
  engine.RunFrame();
  PlayerPrefs::Reload();
  EXPECT_TRUE(LoadSettings().mute);
}

TEST_F(Manager, TheGameMenusSwitchesAreFollowedAndKept) {
  int mode = 2;
  std::string title = "level";
  m.movingModeNow = [&] { return mode; };
  m.applyMovingMode = [&](int v) { mode = v; };
  m.titleNow = [&] { return title; };
  m.applyTitle = [&](const std::string& t) { title = t; };
  engine.RunFrame();
  EXPECT_FALSE(m.settings.movingMode) << "nothing chosen yet";
  mode = 1;  // the menu's switch
  title = "money";
  for (int i = 0; i < 20; ++i) engine.RunFrame();
  EXPECT_EQ(m.settings.movingMode, 1);
  EXPECT_EQ(m.settings.titleStats, "money");
  m.ToggleMovingMode();
  m.ToggleTitle();
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(title, "level");
  engine.Destroy(obj);
  engine.RunFrame();
  PlayerPrefs::Reload();
  EXPECT_EQ(LoadSettings().movingMode, 2);
  EXPECT_EQ(LoadSettings().titleStats, "level");
}

}  // namespace
}  // namespace q::settings
