/*
 * Stands up a complete running world for each test. The constructor creates the managers, lets the
 * window builders make the dialogue and dungeon windows, takes its shortcuts from what they built,
 * then connects the parts and starts the world. That order matters, because later stages use
 * pointers set by earlier ones. Tests act through Talk and Enter and read the outcome through
 * PlayerAt, Label and OnDisk. The fixed calendar is shared beyond the fixture, so the destructor
 * clears it for the next test.
 */
#pragma once
// The world of the bag and save tests with the NPC services wired as the world scene wires
// them: the dialogue window and the dungeon's windows from the real builders, the dialogue
// target, EnterDungeon with the dungeon's markers, the exit's LeaveDungeon on a trigger,
// DailyRewards with the test catalogue's chest, the battle's revive place and the square. The
// calendar is fixed (and can be moved on); the save goes to a temporary folder.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "battle/battle_manager.hpp"
#include "engine/physics/physics.hpp"
#include "engine/services/date_time.hpp"
#include "npc/daily_rewards/daily_rewards.hpp"
#include "npc/dialog_system.hpp"
#include "npc/dialog_target_info.hpp"
#include "npc/dungeon/enter_dungeon.hpp"
#include "npc/dungeon/leave_dungeon.hpp"
#include "save/save_codec.hpp"
#include "scenes/world/windows.hpp"
#include "scenes/world_wiring.hpp"
#include "support/bag_world.hpp"

namespace q::testing {

// Members are initialised in the order they stand, and the fixture leans on it: the folder before
// the world that saves into it, the world before the engine reference, and the engine before the
// markers that Marker creates through it.
struct NpcServicesTest : ::testing::Test {
  static constexpr float kTextSpeed = 0.05f;

  TempDir dir;
  // The comma operator fixes the calendar before the world is constructed, so building it cannot
  // pick up the real date.
  std::unique_ptr<BagWorld> world =
      (SetFixedNow(DateTime{2026, 3, 14, 23, 50, 0}), std::make_unique<BagWorld>(dir.path));
  Engine& engine = world->engine;
  BattleManager* battle = nullptr;
  EnterDungeon* dungeon = nullptr;
  DailyRewards* rewards = nullptr;
  DialogTargetInfo* target = nullptr;
  DialogSystem* dialog = nullptr;
  GameObject* window = nullptr;
  GameObject* confirm = nullptr;
  Text* question = nullptr;
  Text* countDown = nullptr;
  LeaveDungeon* exit = nullptr;
  GameObject* entry = &Marker("dungeon_entry", {220, -10, 0});
  GameObject* revive = &Marker("dungeon_revive", {222, -12, 0});
  GameObject* dungeonMax = &Marker("dungeon_camera_max", {240, 0, 0});
  GameObject* dungeonMin = &Marker("dungeon_camera_min", {210, -25, 0});
  GameObject* square = &Marker("square_position", {9, 9, 0});
  GameObject* squareMax = &Marker("square_camera_max", {15, 15, 0});
  GameObject* squareMin = &Marker("square_camera_min", {-15, -15, 0});
  GameObject* townRevive = &Marker("town_revive", {1, 1, 0});

  NpcServicesTest() {
    battle = &engine.CreateObject("BattleManager").AddComponent<BattleManager>();
    // The starting revive place is a marker apart from world->townPosition, so a test can tell it
    // from the one set when a stay ends.
    battle->SetRevivePlace(townRevive, world->townMax, world->townMin);
    dungeon = &engine.CreateObject("EnterDungeon").AddComponent<EnterDungeon>();
    dungeon->playerPosition = entry;
    dungeon->revivePlace = revive;
    dungeon->cameraMaxPosition = dungeonMax;
    dungeon->cameraMinPosition = dungeonMin;
    rewards = &engine.CreateObject("DailyRewards").AddComponent<DailyRewards>();
    rewards->chest.push_back(&world->Template(kChest));
    target = &engine.CreateObject("DialogTargetInfo").AddComponent<DialogTargetInfo>();
    UIManager& ui = *world->ui;
    ui.squarePlayerPosition = square;
    ui.squareCameraMaxPosition = squareMax;
    ui.squareCameraMinPosition = squareMin;

    GameObject& canvas = *engine.FindAny("HUD");
    GameObject& chestPanel = ui::MakeObject(canvas, "ChestPanel", ui::Place::Fill());
    ui.gotChestText = &ui::MakeText(chestPanel, "ChestText", ui::Place::Fill(), "");
    chestPanel.SetActive(false);
    ui.noticeText = &ui::MakeText(canvas, "Notice", ui::Place::Fill(), "");
    // Starts hidden, so a notice found active must have been put up during the test.
    ui.noticeText->gameObject().SetActive(false);
    // The window gets the same speed that Enter and the tests wait for; a different value here
    // would put their waits out of step.
    const nlohmann::json values = {{"dialogTextSpeed", kTextSpeed}};
    scenes::WorldParts& parts = world->parts;
    parts.battle = battle;
    parts.dungeon = dungeon;
    parts.dailyRewards = rewards;
    const scenes::world::WindowContext w{canvas, ui, values, parts};
    scenes::world::BuildDialog(w);
    scenes::world::BuildDungeonWindows(w, *dungeon);
    // These shortcuts can be taken only now, since the builders fill in the dungeon's window
    // pointers.
    window = dungeon->dialogUI.get();
    dialog = window->GetComponent<DialogSystem>();
    confirm = dungeon->confirmDungeonWindow.get();
    question = dungeon->confirmDungeonWindowText.get();
    countDown = dungeon->countDownText.get();

    // The exit, as WireDungeonExit makes it.
    GameObject& portal = Marker("DungeonExit", {230, -5, 0});
    auto& box = portal.AddComponent<BoxCollider2D>();
    box.isTrigger = true;
    box.size = {1, 1};
    exit = &portal.AddComponent<LeaveDungeon>();
    // The exit shares the label, the confirmation window and the question with the dungeon's
    // keeper. Both buttons sit in one box, which is why leaving swaps them and must swap them
    // back.
    exit->textLabel = dialog->textLabel;
    exit->confirmLeaveDungeonWindow = confirm;
    exit->confirmLeaveDungeonWindowText = question;
    exit->confirmEnterDungeonBtn = Button(confirm, "Box/ConfirmEnterDungeon");
    exit->confirmLeaveDungeonBtn = Button(confirm, "Box/ConfirmLeaveDungeon");
    exit->confirmLeaveDungeonBtn->onClick.AddListener([this] { exit->ConfirmLeaveDungeon(); });

    scenes::ConnectWorld(parts);
    world->Start();
  }
  ~NpcServicesTest() override {
    // The world goes first, while the calendar is still fixed and the button listener's captured
    // fixture still exists.
    world.reset();
    SetFixedNow(std::nullopt);
  }

  GameObject& Marker(const char* name, Vec3 at) {
    GameObject& m = engine.CreateObject(name);
    m.transform().SetPosition(at);
    return m;
  }
  // Gives null when the path or the component is missing. The method's name hides the type's
  // inside this struct, hence q::Button.
  static q::Button* Button(GameObject* parent, const char* path) {
    GameObject* obj = parent->FindChild(path);
    return obj ? obj->GetComponent<q::Button>() : nullptr;
  }
  // Looks at the button's own flag, not its window's: the leaving test finds the enter button
  // shown although the confirmation is already hidden.
  static bool Shown(const Ref<q::Button>& b) { return b && b->gameObject().activeSelf(); }

  // The player by an NPC: the target set as its trigger sets it, the window shown.
  void Talk(int interactiveType, std::string dungeonName = {}) {
    // Hiding first makes the showing below a real change even if an earlier talk left the window
    // open.
    window->SetActive(false);
    target->dialogFile = std::make_shared<const DialogFile>(
        DialogFile{"dialogs/test.txt", "A\r\n少侠，一路走好，江湖险恶。\r\n"});
    target->interactiveType = interactiveType;
    target->dungeonName = std::move(dungeonName);
    window->SetActive(true);
  }
  // The keeper's button, then the confirmation's enter button once his warning is written.
  void Enter() {
    Talk(kDungeon, "梦境副本");
    dialog->dungeonBtn->onClick.Invoke();
    // One wait is enough, because text after a manual break appears whole and not character by
    // character.
    world->RunFor(kTextSpeed);
    // Pressed whether or not an entry is left: on the third try of a day this same press brings
    // the refusal.
    Button(confirm, "Box/ConfirmEnterDungeon")->onClick.Invoke();
  }
  void SetToday(int year, int month, int day, int hour = 12) {
    SetFixedNow(DateTime{year, month, day, hour, 0, 0});
  }
  Vec3 PlayerAt() const { return world->Player().transform().position(); }
  // Reads the file afresh at each call, so it shows what was saved and not what the world holds in
  // memory. A record that does not decode throws, which fails the test.
  GameData OnDisk() const {
    std::ifstream in(dir.path / "Quendrith_Data" / "savedData.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    auto record = save::DecodeSave(s.str());
    if (!record) throw std::runtime_error("unreadable save: " + record.error);
    return *record.value;
  }
  std::string Label() const { return dialog->textLabel->text; }
};

}  // namespace q::testing
