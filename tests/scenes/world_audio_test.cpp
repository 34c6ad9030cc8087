// The world's sounds on the silent device that keeps what it was asked: a table of the game's
// events and the effect each plays, and the music crossfading with the map and the battle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/sound_board.hpp"
#include "battle/battle_manager.hpp"
#include "battle/battle_system.hpp"
#include "character/player_stats.hpp"
#include "chat/chat.hpp"
#include "engine/platform/audio_device.hpp"
#include "items/equipment.hpp"
#include "items/inventory_manager.hpp"
#include "items/shop_manager.hpp"
#include "items/slot_model.hpp"
#include "items/treasure_chest.hpp"
#include "items/treasure_chest_reward.hpp"
#include "world/hud/ui_manager.hpp"
#include "world_scene_fixture.hpp"

namespace q::testing {
namespace {

using Kind = AudioRequest::Kind;

// Plays the world scene against a device that only writes down what it is asked, then reads that
// list. The sound board passes requests to the device and is installed for the whole program while
// a test runs. A test notes the list's length, causes an event, runs frames so the game can react,
// and compares the effects added since. Music is compared over the whole test, because the order
// of the tracks is what counts. Nothing is heard, so timing is checked only through the seconds a
// request carries.
struct Installed {
  explicit Installed(audio::SoundBoard& b) { audio::SoundBoard::Install(&b); }
  ~Installed() { audio::SoundBoard::Install(nullptr); }
};

struct WorldSound : ::testing::Test {
  NullAudio device;
  audio::SoundBoard board{device};
  Installed installed{board};
  // Built after the board is installed, so sounds asked for while the scene loads already reach
  // the device. Members go in reverse order, so the scene is gone before the board is taken out.
  WorldScene world;
  BattleSystem& battle = *world.Object("HUD/BattleUI").GetComponent<BattleSystem>();

  // The effects (file names without folder and ending) asked since `from`.
  std::vector<std::string> EffectsSince(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < device.requests.size(); ++i)
      if (device.requests[i].kind == Kind::Effect) {
        std::string f = device.requests[i].file;
        // With no slash in the name, the search gives npos, and adding 1 wraps to 0, so the whole
        // name stays.
        f = f.substr(f.rfind('/') + 1);
        // Four characters are the dot and a three-letter ending: "strike.ogg" becomes "strike".
        out.push_back(f.substr(0, f.size() - 4));
      }
    return out;
  }
  // Keeps full paths and counts from the start of the test, so a track asked for twice shows up
  // twice.
  std::vector<std::string> Music() const {
    std::vector<std::string> out;
    for (const AudioRequest& r : device.requests)
      if (r.kind == Kind::Music) out.push_back(r.file);
    return out;
  }
  void Click(const std::string& path) { EventSystem::current()->Click(world.Object(path)); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame();
  }
  // Waits for the player's turn with the battle button showing, and gives false if that does not
  // come. Callers assert it, as a press before then would not be a fair turn.
  bool BattleTurn() {
    return world.RunUntil([&] {
      return battle.state == BattleState::PLAYERTURN && battle.battleButton->activeSelf();
    });
  }
  // Only moves the player onto the monster's route marker; the battle starts in the frames the
  // caller runs next.
  void MeetBoar() {
    world.Player().transform().SetPosition(
        world.Object("Map bamboo_forest/Monsters/bamboo_forest_route1").transform().position());
  }
};

// The cases run in order in one scene and lean on each other: the second closes the window the
// first opened. Each list must match exactly, in order, so an extra sound fails as well.
TEST_F(WorldSound, EachEventPlaysItsEffect) {
  Click("HUD/Announcement/Confirm");
  Frames(2);
  InventoryManager& bag = *InventoryManager::instance;
  struct Case {
    const char* event;
    std::function<void()> act;
    std::vector<std::string> effects;
  };
  const std::vector<Case> cases = {
      {"a button opens a window", [&] { Click("HUD/MenuButton"); }, {"button", "window_open"}},
      {"its close button", [&] { Click("HUD/SystemMenu/Close"); }, {"button", "window_close"}},
      {"a notice", [&] { UIManager::instance->TitleMoneyBtn(); }, {"notice"}},
      {"a buy",
       [&] {
         bag.gold = 1000;
         ShopManager::instance->shopID = 0;
         ShopManager::instance->ConfirmPurchase();
       },
       {"buy"}},
      {"a sale",
       [&] {
         // There is no break, so the last slot with equipment is the one sold.
         for (std::size_t i = 0; i < bag.slots.size(); ++i)
           if (items::ItemIn<Equipment>(bag.slots[i].get())) bag.equipmentID = static_cast<int>(i);
         bag.ConfirmSellBtnClicked();
       },
       {"sell"}},
      {"a pickup",
       [&] {
         GameObject& pickups = world.Object("Pickups");
         // A failed ASSERT leaves only this lambda, not the test; the missing effect is then
         // reported as well.
         ASSERT_FALSE(pickups.children().empty());
         world.Player().transform().SetPosition(pickups.children().front()->transform().position());
       },
       {"pickup"}},
      {"a chest",
       [&] {
         TreasureChestReward& chests = *TreasureChestReward::instance;
         const int slot = items::FirstEmptySlot(bag.slots);
         items::PlaceCopy(*chests.chest.front(), bag.slots, slot, "江湖宝箱");
         // The chest to open is named by its bag slot, so the copy has to be in that slot first.
         chests.chestID = slot;
         chests.OpenTreasureChest();
       },
       {"chest_open"}},
      {"enhancement works",
       [&] { world.Object("Notices/EnhanceSuccess").SetActive(true); },
       {"enhance_success"}},
      {"enhancement fails",
       [&] { world.Object("Notices/EnhanceFailure").SetActive(true); },
       {"enhance_failure"}},
      {"a trade request",
       [&] { world.Object("HUD/TradingRequest").SetActive(true); },
       {"trade_request"}},
      {"a message in the open channel",
       [&] {
         // Three messages arrive and one sound is expected: the first is history and the second
         // belongs to a channel that is not open.
         Chat& chat = *Chat::instance;
         chat.selectedChannelName = "world";
         chat.OnMessages("world", {{"路人", "旧话", true}});  // history comes in silently
         chat.OnMessages("other", {{"路人", "别处", false}});
         chat.OnMessages("world", {{"路人", "你好", false}});
       },
       {"chat_message"}},
      {"a level",
       [&] {
         PlayerStats& stats = *world.Player().GetComponent<PlayerStats>();
         // Only the experience is set; the level itself comes in the frames run after the case.
         stats.currentExp = stats.levelUpExp;
       },
       {"level_up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Taken before the event, so sounds from earlier cases are left out.
    const std::size_t mark = device.requests.size();
    c.act();
    Frames(3);
    EXPECT_EQ(EffectsSince(mark), c.effects);
  }
}

TEST_F(WorldSound, ABattleStrikesHealsAndEndsInAWinOrALoss) {
  Click("HUD/Announcement/Confirm");
  MeetBoar();
  ASSERT_TRUE(BattleTurn());
  std::size_t mark = device.requests.size();
  battle.OnHealButton();
  ASSERT_TRUE(BattleTurn());
  // The heal, then the boar's blow.
  EXPECT_EQ(EffectsSince(mark), (std::vector<std::string>{"heal", "strike"}));
  mark = device.requests.size();
  // Each pass waits for the next turn or the win. If the player falls, neither comes and the
  // assertion ends the test, so the loop cannot run on.
  while (battle.state != BattleState::WON) {
    battle.OnAttackButton();
    ASSERT_TRUE(world.RunUntil([&] {
      return battle.state == BattleState::WON ||
             (battle.state == BattleState::PLAYERTURN && battle.battleButton->activeSelf());
    }));
  }
  ASSERT_TRUE(world.RunUntil([&] { return !BattleManager::instance->BattleRunning(); }));
  std::vector<std::string> fight = EffectsSince(mark);
  ASSERT_FALSE(fight.empty());
  // The closing of the battle window may or may not sound after the win, so both endings are
  // accepted.
  EXPECT_EQ(fight.back() == "window_close" ? fight[fight.size() - 2] : fight.back(), "win");
  // The player strikes first and last, so n blows of ours meet n - 1 of the boar's: three turns
  // make 5 strikes, an odd number.
  EXPECT_EQ(std::count(fight.begin(), fight.end(), "strike") % 2, 1) << "each turn a blow, "
                                                                        "and the last is ours";

  // The result window of the first fight is closed before the second one begins.
  Click("HUD/EndBattleUI/Close");
  MeetBoar();
  ASSERT_TRUE(BattleTurn());
  BattleManager::instance->currentHP = 1;
  mark = device.requests.size();
  battle.OnHealButton();
  BattleManager::instance->currentHP = 1;  // the heal is not enough to live through the blow
  ASSERT_TRUE(world.RunUntil([&] { return battle.state == BattleState::LOST; }));
  ASSERT_TRUE(world.RunUntil([&] { return !BattleManager::instance->BattleRunning(); }));
  const std::vector<std::string> lost = EffectsSince(mark);
  // Other sounds may follow the loss, so it is looked for anywhere in the list, and no win may be
  // there.
  EXPECT_NE(std::find(lost.begin(), lost.end(), "loss"), lost.end());
  EXPECT_EQ(std::find(lost.begin(), lost.end(), "win"), lost.end());
}

TEST_F(WorldSound, TheMusicCrossfadesWithTheMapAndTheBattle) {
  Frames(2);
  ASSERT_EQ(Music(), std::vector<std::string>{"audio/music/town.ogg"});
  // Into other maps (an exit moves the player to the next map's arrival point).
  for (const char* arrival :
       {"梦境副本/dungeon_entry", "松风岭/from_town", "翠竹林/from_pine_ridge"}) {
    world.Player().transform().SetPosition(world.Object(arrival).transform().position());
    Frames(2);
  }
  MeetBoar();
  ASSERT_TRUE(world.RunUntil([&] { return BattleManager::instance->BattleRunning(); }));
  Frames(1);
  // The whole list is compared, so a track started again without a change of map would fail too.
  EXPECT_EQ(Music(),
            (std::vector<std::string>{"audio/music/town.ogg", "audio/music/dungeon.ogg",
                                      "audio/music/pine_ridge.ogg", "audio/music/bamboo_forest.ogg",
                                      "audio/music/battle.ogg"}));
  // Leaving the battle goes back to the map's loop.
  BattleManager::instance->currentHP = 1;
  ASSERT_TRUE(BattleTurn());
  battle.OnHealButton();
  BattleManager::instance->currentHP = 1;
  ASSERT_TRUE(world.RunUntil([&] { return !BattleManager::instance->BattleRunning(); }, 30));
  Frames(2);
  // The battle began in the bamboo forest, but losing it moves the player, so the sixth track is
  // the town's and not the forest's.
  const auto music = Music();
  ASSERT_EQ(music.size(), 6u);
  EXPECT_EQ(music[5], "audio/music/town.ogg") << "a lost battle puts the player in the town";
  for (const AudioRequest& r : device.requests)
    if (r.kind == Kind::Music) {
      // This holds for the first track as well, which has nothing before it to fade from.
      EXPECT_EQ(r.seconds, audio::kCrossfadeSeconds);
    }
}

// Puts the player on two kinds of ground, walks to the right and checks the names of the steps
// heard.
TEST_F(WorldSound, StepsSoundOfTheGroundUnderfoot) {
  Click("HUD/Announcement/Confirm");
  Frames(2);
  struct Case {
    Vec3 at;
    const char* ground;
  };
  // The square's paving, and the grass south-west of it.
  for (Case c : {Case{UIManager::instance->squarePlayerPosition->transform().position(), "stone"},
                 Case{{22.5f, 10.5f, 0}, "grass"}}) {
    SCOPED_TRACE(c.ground);
    world.Player().transform().SetPosition(c.at);
    // Sounds caused by the jump itself fall before the mark and are not counted as steps.
    Frames(2);
    const std::size_t mark = device.requests.size();
    // Stands in for the moving button: a direction to the right, held until the flag is set back
    // below.
    UIManager::instance->direction = {1, 0};
    UIManager::instance->isMovingBtnUp = false;
    Frames(30);
    UIManager::instance->isMovingBtnUp = true;
    Frames(30);
    const auto steps = EffectsSince(mark);
    ASSERT_GE(steps.size(), 2u);
    for (const std::string& s : steps) {
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // name begins with "step_stone" or "step_grass". What follows is free, but any other effect
      // in between fails.
      EXPECT_EQ(s.rfind(std::string("step_") + c.ground, 0), 0u)
          << s << " at " << c.at.x << "," << c.at.y;
    }
  }
}

}  // namespace
}  // namespace q::testing
