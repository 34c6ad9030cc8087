// The settings in the preference file: a round trip of every setting, a damaged file and
// values a hand-edited file may hold; and the key table's rules.
#include <gtest/gtest.h>

#include "prefs_folder.hpp"
#include "settings/game_settings.hpp"

namespace q::settings {
namespace {

using testing::PrefsFolder;

// The whole GameSettings value is compared after the trip, so a setting that SaveSettings or
// LoadSettings forgets shows up as soon as it is given a value other than its default here. The
// account string shares the preference store and must still be there after the save.
TEST(Settings, EverySettingSurvivesTheFileAndTheFileKeepsOtherPreferences) {
  PrefsFolder prefs;
  PlayerPrefs::SetString("输入账号", "account01");
  EXPECT_EQ(LoadSettings(), GameSettings{}) << "no file yet: the defaults";
  GameSettings s;
  s.musicVolume = 0.35f;
  // Zero has to come back as a stored value and not be taken for a missing one.
  s.effectsVolume = 0;
  s.mute = true;
  s.uiScale = 1.2f;
  s.movingMode = 1;
  s.titleStats = "money";
  s.keys.Bind(KeyAction::Bag, 1, Key::I);
  s.keys.Bind(KeyAction::MoveUp, 0, Key::B);  // taken from the bag
  s.keys.Bind(KeyAction::Heal, 1, std::nullopt);
  SaveSettings(s);
  // Reload makes the store read the file again, so the load below cannot pass on values that were
  // only held in memory.
  PlayerPrefs::Reload();
  const GameSettings back = LoadSettings();
  EXPECT_EQ(back, s);
  EXPECT_EQ(back.keys.KeyAt(KeyAction::Bag, 0), Key::I) << "the keys close up";
  EXPECT_EQ(back.keys.KeyAt(KeyAction::Bag, 1), std::nullopt);
  EXPECT_EQ(PlayerPrefs::GetString("输入账号"), "account01");
  EXPECT_TRUE(prefs.warnings.empty());
}

TEST(Settings, ADamagedFileGivesTheDefaultsWithALogLine) {
  // The four files are JSON cut off before its closing brace, bytes that are not JSON, valid JSON
  // whose top level is an array, and an empty file. The empty one must also give the defaults, but
  // no log line is required for it.
  for (const char* damaged : {"{\"settings.uiScale\": 1.2", "\x01\x02garbage", "[1, 2]", ""}) {
    PrefsFolder prefs;
    prefs.Write(damaged);
    EXPECT_EQ(LoadSettings(), GameSettings{}) << damaged;
    if (*damaged) {
      EXPECT_FALSE(prefs.warnings.empty()) << damaged;
    }
  }
}

TEST(Settings, EachBadValueFallsBackAloneWithALogLine) {
  struct Case {
    const char* file;
    GameSettings want;
    // Text the one log line must contain; null means that the load must log nothing.
    const char* warning;
  };
  // A number outside its range goes to the nearest limit: volume 4 becomes 1 and scale 0.1 becomes
  // kMinUiScale. A value of the wrong type or an unknown choice gives the default instead.
  GameSettings loud;
  loud.musicVolume = 1;
  GameSettings small;
  small.uiScale = kMinUiScale;
  GameSettings movedBag;
  movedBag.keys.Bind(KeyAction::Bag, 0, Key::G);
  GameSettings movedW;
  movedW.keys.Bind(KeyAction::Bag, 0, Key::W);
  const Case cases[] = {
      {R"({"settings.musicVolume": 4})", loud, "settings.musicVolume is out of range"},
      {R"({"settings.uiScale": 0.1})", small, "settings.uiScale is out of range"},
      {R"({"settings.uiScale": "big"})", GameSettings{}, "settings.uiScale is not a number"},
      {R"({"settings.movingMode": 7})", GameSettings{}, "settings.movingMode is neither"},
      {R"({"settings.titleStats": 3})", GameSettings{}, "settings.titleStats is neither"},
      {R"({"settings.keys.bag": "Escape"})", GameSettings{}, "settings.keys.bag is not"},
      {R"({"settings.keys.bag": "G G"})", GameSettings{}, "settings.keys.bag is not"},
      {R"({"settings.keys.bag": "G H J"})", GameSettings{}, "settings.keys.bag is not"},
      {R"({"settings.keys.bag": "Pause"})", GameSettings{}, "settings.keys.bag is not"},
      // An entry the file leaves out keeps its default keys, unless another entry took them.
      {R"({"settings.keys.bag": "G"})", movedBag, nullptr},
      {R"({"settings.keys.bag": "W"})", movedW, nullptr},
  };
  for (const Case& c : cases) {
    PrefsFolder prefs;
    prefs.Write(c.file);
    EXPECT_EQ(LoadSettings(), c.want) << c.file;
    if (c.warning) {
      // ASSERT, because the next line reads warnings[0]. Exactly one line is wanted, so a bad
      // value may not cause complaints about other settings.
      ASSERT_EQ(prefs.warnings.size(), 1u) << c.file;
      EXPECT_NE(prefs.warnings[0].find(c.warning), std::string::npos) << prefs.warnings[0];
    } else {
      EXPECT_TRUE(prefs.warnings.empty()) << c.file;
    }
  }
}

TEST(KeyTable, AKeyBelongsToOneActionAndEscapeToNone) {
  KeyBindings keys = KeyBindings::Defaults();
  EXPECT_EQ(keys.ActionOf(Key::D), KeyAction::MoveRight);
  EXPECT_EQ(keys.ActionOf(Key::Return), KeyAction::Chat);
  EXPECT_EQ(keys.ActionOf(Key::Escape), std::nullopt);
  // D is the first key of MoveRight and Right the second. Binding D to Attack removes it there, so
  // Right moves from slot 1 to slot 0 and slot 1 is left empty.
  ASSERT_TRUE(keys.Bind(KeyAction::Attack, 1, Key::D));
  EXPECT_EQ(keys.ActionOf(Key::D), KeyAction::Attack);
  EXPECT_EQ(keys.KeyAt(KeyAction::MoveRight, 0), Key::Right) << "D left, the arrow moved up";
  EXPECT_EQ(keys.KeyAt(KeyAction::MoveRight, 1), std::nullopt);
  EXPECT_FALSE(keys.Bind(KeyAction::Bag, 0, Key::Escape));
  EXPECT_FALSE(keys.Bind(KeyAction::Bag, 0, Key::Backspace));
  // Slots are 0 and 1, so 2 is refused although G itself can be bound. A refused Bind returns
  // false and changes nothing, which is why the bag still has B below.
  EXPECT_FALSE(keys.Bind(KeyAction::Bag, 2, Key::G));
  EXPECT_EQ(keys.KeyAt(KeyAction::Bag, 0), Key::B);

  InputState in;
  in.PressKey(Key::Up);
  EXPECT_TRUE(keys.Held(in, KeyAction::MoveUp));
  EXPECT_TRUE(keys.WentDown(in, KeyAction::MoveUp));
  // A new frame ends the went-down state, while the key stays held because nothing has released
  // it.
  in.BeginFrame();
  EXPECT_TRUE(keys.Held(in, KeyAction::MoveUp));
  EXPECT_FALSE(keys.WentDown(in, KeyAction::MoveUp));
}

}  // namespace
}  // namespace q::settings
