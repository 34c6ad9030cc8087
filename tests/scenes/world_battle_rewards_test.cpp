// A won battle in the real world scene: the copper reaches the bag and is carried the next
// frame, the experience reaches the player and levels it up, and the drop lies beside the
// monster's place until the local player walks onto it.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/battle_manager.hpp"
#include "battle/battle_system.hpp"
#include "battle/monster_reward.hpp"
#include "battle/monster_stats.hpp"
#include "character/player_stats.hpp"
#include "character/role_titles.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "items/equipment.hpp"
#include "items/inventory_manager.hpp"
#include "items/pickups.hpp"
#include "items/xuan_jing.hpp"
#include "scenes/world_drops.hpp"
#include "world/hud/ui_manager.hpp"
#include "world_scene_fixture.hpp"

namespace q::testing {
namespace {

constexpr const char* kBoar = "Map bamboo_forest/Monsters/bamboo_forest_route1";

struct DropCase {
  int id;
  const char* name;
  const char* feed;  // the pickup's feed line
};

struct WonBattle : ::testing::TestWithParam<DropCase> {
  WorldScene world;
  InventoryManager& bag = *InventoryManager::instance;
  // On the battle window, which wakes when it first opens.
  BattleSystem& system = *world.Object("HUD/BattleUI").GetComponent<BattleSystem>();

  PlayerStats& Stats() { return *world.Player().GetComponent<PlayerStats>(); }
  // Meets `monster` where it stands and attacks until the battle is decided.
  BattleState FightOut(GameObject& monster) {
    world.Player().transform().SetPosition(monster.transform().position());
    auto decided = [&] {
      return system.state == BattleState::WON || system.state == BattleState::LOST;
    };
    while (!decided()) {
      if (!world.RunUntil([&] {
            return decided() ||
                   (system.state == BattleState::PLAYERTURN && system.battleButton->activeSelf());
          }))
        break;
      if (!decided()) system.OnAttackButton();
    }
    return system.state;
  }
};

TEST_P(WonBattle, PaysIntoTheBagLevelsUpAndLeavesTheDropForThePlayer) {
  const DropCase& drop = GetParam();
  GameObject& boar = world.Object(kBoar);
  auto& monster = *boar.GetComponent<MonsterStats>();
  // The boar's own drop list from the content, narrowed to this case's item.
  auto entry = std::find_if(monster.reward.begin(), monster.reward.end(),
                            [&](const MonsterDrop& d) { return d.itemId == drop.id; });
  ASSERT_NE(entry, monster.reward.end());
  monster.reward = {*entry};
  const int money = monster.deathMoney;
  const int experience = monster.deathExperience;
  bag.silver = 99;         // the copper carries on into a gold piece
  Stats().currentExp = 9;  // one short of level 2

  ASSERT_EQ(FightOut(boar), BattleState::WON);
  const Vec3 place = boar.transform().position();
  world.Frame();
  EXPECT_EQ(bag.MoneyInCopper(), 9900 + money);
  EXPECT_EQ(bag.gold, 1);
  EXPECT_EQ(bag.silver, money / 100 - 1);
  EXPECT_EQ(bag.copper, money % 100);
  EXPECT_EQ(bag.GoldText->text, "1");
  EXPECT_EQ(bag.CopperText->text, std::to_string(money % 100));
  EXPECT_EQ(Stats().playerLevel, 2);
  EXPECT_EQ(Stats().currentExp, 9 + experience - 10);
  // The level reached shows in the HUD's notice.
  const Text& notice = *UIManager::instance->noticeText;
  EXPECT_TRUE(notice.gameObject().activeInHierarchy());
  EXPECT_EQ(notice.text, character::LevelUpNotice(2));

  // The drop, named as the item, under the map's monsters two units from the boar's place: not
  // above it, where the player stands with its name and title, but beside it; drawn over the
  // figures, under their names.
  GameObject* pickup = world.Object("Map bamboo_forest/Monsters").FindChild(drop.name);
  ASSERT_NE(pickup, nullptr);
  EXPECT_EQ(pickup->transform().position(), (place + Vec3{2, 0, 0}));
  auto* drawn = pickup->GetComponent<SpriteRenderer>();
  EXPECT_EQ(drawn->sortingLayerName(), "名字");
  EXPECT_GT(drawn->sortingLayerOrder(),
            world.Player().GetComponent<SpriteRenderer>()->sortingLayerOrder());
  EXPECT_LT(drawn->sortingOrder, 0);
  EXPECT_NE(system.reward->text.find(drop.name), std::string::npos) << system.reward->text;

  // Released once the battle window has gone.
  auto* body = world.Player().GetComponent<Rigidbody2D>();
  ASSERT_TRUE(world.RunUntil([&] { return body->bodyType == BodyType::Dynamic; }));

  // Another player's avatar walks over it and leaves it lying.
  GameObject& avatar = world.engine.CreateObject("路人");
  avatar.AddComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
  avatar.AddComponent<BoxCollider2D>().size = {0.5f, 0.3f};
  avatar.transform().SetPosition(pickup->transform().position());
  world.Frame();
  world.Frame();
  ASSERT_NE(world.Object("Map bamboo_forest/Monsters").FindChild(drop.name), nullptr);
  EXPECT_EQ(bag.ItemInSlot(0), nullptr);

  world.Player().transform().SetPosition(pickup->transform().position());
  world.Frame();
  world.Frame();
  EXPECT_EQ(world.Object("Map bamboo_forest/Monsters").FindChild(drop.name), nullptr);
  GameObject* item = bag.ItemInSlot(0);
  ASSERT_NE(item, nullptr) << "the item shows in the first bag slot";
  EXPECT_EQ(item->name, drop.name);
  if (auto* stone = bag.XuanJingInSlot(0)) {
    EXPECT_EQ(stone->saveID, drop.id);
    EXPECT_EQ(stone->xuanJingHeld, 1);
  } else {
    ASSERT_NE(bag.EquipmentInSlot(0), nullptr);
    EXPECT_EQ(bag.EquipmentInSlot(0)->saveID, drop.id);
  }
  EXPECT_TRUE(UIManager::instance->smallChannel->text.ends_with(drop.feed))
      << UIManager::instance->smallChannel->text;
  EXPECT_TRUE(world.errors.empty()) << world.errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Drops, WonBattle,
    ::testing::Values(DropCase{7, "铁剑", "\n[系]获得 <color=#FFFFFF>铁剑</color>"},
                      DropCase{24, "一级玄晶", "\n[系]获得 <color=#87CEFA>一级玄晶</color>×1"}),
    [](const auto& info) { return info.param.id == 7 ? "Sword" : "Stone"; });

// A drop whose spot would lie on a solid (a wall, a house, water) lands on a free one beside
// the monster's place instead, so that the player can still walk onto it.
TEST(DropSpot, SidestepsSolidsAroundTheMonstersPlace) {
  Engine engine({.fixedStep = 1.0 / 60});
  GameObject drop("铁剑");
  auto& trigger = drop.AddComponent<BoxCollider2D>();
  trigger.isTrigger = true;
  trigger.size = {0.8f, 0.8f};
  trigger.offset = {0, 0.2f};
  auto wall = [&](Vec3 at, Vec2 size) {
    GameObject& w = engine.CreateObject("墙");
    w.transform().SetPosition(at);
    w.AddComponent<BoxCollider2D>().size = size;
  };
  const Vec3 place{10, 4, 0};
  const Vec3 wanted = place + MonsterReward::kDropOffset;
  EXPECT_EQ(scenes::DropSpot(engine, drop, wanted, place), wanted);
  // Figures carry bodies and are no solids, not even the player's static one in a battle.
  GameObject& figure = engine.CreateObject("小明");
  figure.transform().SetPosition(wanted);
  figure.AddComponent<Rigidbody2D>().bodyType = BodyType::Static;
  figure.AddComponent<BoxCollider2D>();
  EXPECT_EQ(scenes::DropSpot(engine, drop, wanted, place), wanted);
  // Nor under the player's figure and labels, which would hide it.
  EXPECT_EQ(scenes::DropSpot(engine, drop, wanted, place, scenes::FigureArea(place)),
            (place + Vec3{2, 0, 0}));

  wall(wanted + Vec3{0.5f, 0.7f, 0}, {0.4f, 0.4f});  // touching the trigger's corner
  EXPECT_EQ(scenes::DropSpot(engine, drop, wanted, place), (place + Vec3{2, 0, 0}));
  wall(place + Vec3{2, 0, 0}, {1, 1});
  EXPECT_EQ(scenes::DropSpot(engine, drop, wanted, place), (place + Vec3{-2, 0, 0}));
  // Walled in all round: on the monster's place, where the player met it a moment ago.
  wall(place, {6, 6});
  EXPECT_EQ(scenes::DropSpot(engine, drop, wanted, place), place);
  EXPECT_EQ(drop.transform().position(), Vec3{}) << "the pickup is put back where it was";
}

}  // namespace
}  // namespace q::testing
