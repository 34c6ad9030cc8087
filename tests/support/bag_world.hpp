#pragma once
// One run of the world for the bag, equipment, shop, enhancement, chest, stats and save tests:
// an engine on the fixed clock with the managers wired as the world scene wires them (the real
// window builders and connecting functions), the HUD's feed, a player template, the camera, the
// town and the dungeon markers, and a small item catalogue. Ending the run (the destructor)
// destroys the player, which saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "character/player_stats.hpp"
#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/ui.hpp"
#include "items/enhance_manager.hpp"
#include "items/equipment.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "items/shop_manager.hpp"
#include "items/treasure_chest.hpp"
#include "items/treasure_chest_reward.hpp"
#include "items/xuan_jing.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/world_parts.hpp"
#include "support/round_metrics.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::testing {

// The catalogue of these tests; ids are places.
enum ItemId : int {
  kSword = 0,   // Weapons: power 3, damage 15, hitRate 0.5; sells for 150 copper
  kSabre = 1,   // Weapons: damage 20; sells for 10000
  kHelmet = 2,  // Helmets: health 10, armor -5, evation 0.25; sells for 50
  kStone1 = 3,  // stone of level 1
  kStone2 = 4,  // stone of level 2
  kChest = 5,
  kRobe = 6,  // Clothes: health 30, evation 0.125, critical 0.1
};

// A fresh folder under the temporary directory, removed with its contents at the end.
struct TempDir {
  TempDir();
  ~TempDir();
  std::filesystem::path path;
};

struct BagWorldOptions {
  std::string nickname = "小明";
  int bagSlots = 24;
  int stoneSlots = 8;
  int shopSlots = 8;
  int enhanceSlots = 4;
  int successRateEntries = 4;
  // Catalogue ids; the shop and the chests also take templates made by a test.
  std::vector<int> shopGoods = {kSword, kSabre, kHelmet, kStone1, kStone2};
  std::vector<int> chestRewards = {kSword, kStone1};
};

class BagWorld {
 public:
  static constexpr double kStep = 1.0 / 60;

  BagWorld(const std::filesystem::path& dataDir, BagWorldOptions options = {});
  ~BagWorld();
  BagWorld(const BagWorld&) = delete;
  BagWorld& operator=(const BagWorld&) = delete;

  void Frame() { engine.RunFrame(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until at least `seconds` of engine time have passed.
  void RunFor(double seconds) {
    const double until = engine.time() + seconds - 1e-9;
    while (engine.time() < until) Frame();
  }
  // The two frames of the start: the managers and the HUD start, then the player (its name and
  // the load).
  void Start() { Frames(2); }

  GameObject& Template(int id) const { return *templates[static_cast<std::size_t>(id)]; }
  GameObject& Player() const { return *ui->player; }
  PlayerStats& Stats() const { return *ui->player->GetComponent<PlayerStats>(); }
  // A copy of the template in the lowest empty bag slot.
  Equipment& PutInBag(int id) const;
  Equipment* InBag(int slot) const { return bag->EquipmentInSlot(slot); }
  Equipment* Equipped(int part) const { return equipment->EquippedIn(part); }
  const std::string& Feed() const { return smallChannel->text; }
  bool Logged(std::string_view line) const;

  RoundMetrics metrics;

 private:
  std::unique_ptr<Engine> engine_ = std::make_unique<Engine>(EngineOptions{.fixedStep = kStep});

 public:
  Engine& engine = *engine_;

 private:
  std::unique_ptr<EventSystem> events_ = std::make_unique<EventSystem>(engine);

 public:
  std::vector<std::string> log;
  std::vector<Ref<GameObject>> templates;
  // What this world has, for the scene's connecting functions; a test that adds a part puts it
  // here and connects again (scenes::ConnectWorld).
  scenes::WorldParts parts;
  UIManager* ui = nullptr;
  InventoryManager* bag = nullptr;
  EquipmentManager* equipment = nullptr;
  ShopManager* shop = nullptr;
  EnhanceManager* enhance = nullptr;
  TreasureChestReward* chests = nullptr;
  GameSLManager* save = nullptr;
  PlayerCamera* camera = nullptr;
  Text* smallChannel = nullptr;
  Text* systemChannel = nullptr;
  GameObject* birthPoint = nullptr;
  GameObject* townPosition = nullptr;
  GameObject* townMax = nullptr;
  GameObject* townMin = nullptr;
  GameObject* dungeonMin = nullptr;
  GameObject* dungeonMax = nullptr;

 private:
  int sink_ = 0;
};

// A test on a BagWorld, started; Make builds it anew (one engine at a time, in a fresh folder, so
// no save carries over) and calls Made for the test's own handles.
struct BagWorldTest : ::testing::Test {
  void Make(BagWorldOptions options = {});
  virtual void Made() {}
  void SetUp() override { Make(); }
  void TearDown() override { world.reset(); }

  // How many stones the stack in stone slot `stoneSlot` holds (0 for an empty slot).
  int Held(int stoneSlot) const;

  std::unique_ptr<TempDir> dir;
  std::unique_ptr<BagWorld> world;
  InventoryManager* bag = nullptr;
};

}  // namespace q::testing
