// The real world scene's monsters and battle windows: a monster of its map's kind on every route,
// walking from its own object, and the battle drawn over the HUD and under the notices.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "battle/arrival_grace.hpp"
#include "battle/battle_manager.hpp"
#include "battle/battle_system.hpp"
#include "battle/into_battle.hpp"
#include "battle/monster_move.hpp"
#include "battle/monster_stats.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"
#include "scenes/content.hpp"
#include "world/hud/window_stack.hpp"
#include "world_scene_fixture.hpp"

namespace {

// The save goes to a folder of the test's own.
struct WorldMonsters : ::testing::Test {
  // Declared before the two references below, which bind to its members; members initialise in
  // declaration order, so moving it down would bind them to an object not yet built.
  q::testing::WorldScene world;
  q::Engine& engine = world.engine;
  std::vector<std::string>& errors = world.errors;
};

TEST_F(WorldMonsters, EveryRouteHasAMonsterOfItsMapsKind) {
  q::BattleManager* battle = q::BattleManager::instance;
  ASSERT_NE(battle, nullptr);
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(battle->monsterList.size(), 16u);
  // Monster names grouped by map object. A set keeps each name once, so several routes with the
  // same kind add one entry.
  std::map<std::string, std::set<std::string>> names;
  for (const auto& ref : battle->monsterList) {
    q::GameObject* m = ref.get();
    ASSERT_NE(m, nullptr);
    SCOPED_TRACE(m->name);
    EXPECT_TRUE(m->activeSelf());
    auto* stats = m->GetComponent<q::MonsterStats>();
    auto* move = m->GetComponent<q::MonsterMove>();
    auto* into = m->GetComponent<q::IntoBattle>();
    // Fatal, because the checks below dereference all three; a failed ASSERT leaves the whole
    // test, not just this round of the loop.
    ASSERT_TRUE(stats && move && into);
    EXPECT_EQ(move->monster.get(), m) << "a hidden monster must not keep walking";
    EXPECT_EQ(into->BattleUI.get(), battle->BattleUI.get());
    EXPECT_TRUE(stats->monsterSprite1.valid() && stats->monsterSprite3.valid());
    EXPECT_TRUE(stats->monsterFace.valid());
    EXPECT_FALSE(stats->reward.empty());
    // The experience lies in a half-open range: limits of 5 and 8 would admit 5, 6 and 7 but not
    // 8. Equal limits could not pass both checks.
    EXPECT_GE(stats->deathExperience, stats->minExperience);
    EXPECT_LT(stats->deathExperience, stats->maxExperience);
    // Its place under the map's root, e.g. "Map bamboo_forest/Monsters/bamboo_forest_route1".
    ASSERT_NE(m->parent(), nullptr);
    ASSERT_NE(m->parent()->parent(), nullptr);
    names[m->parent()->parent()->name].insert(stats->monsterName);
  }
  // The sets must match exactly, so an extra kind fails as well as a missing one. A map without
  // monsters gives an empty set here and fails the comparison.
  EXPECT_EQ(names["Map bamboo_forest"], (std::set<std::string>{"山林野猪", "竹林灰狼"}));
  // Each map's battles show that map's field.
  for (const auto& ref : battle->monsterList) {
    // Used without null checks: the fatal checks in the first loop have already covered each
    // entry, its components and both parents.
    q::GameObject* m = ref.get();
    auto* stats = m->GetComponent<q::MonsterStats>();
    const std::string map = m->parent()->parent()->name;
    const char* picture = map == "Map pine_ridge" ? "battle/field_pine_ridge.png"
                          : map == "Map dungeon"  ? "battle/field_dungeon.png"
                                                  : "battle/field.png";
    EXPECT_EQ(stats->battleField.texture, q::scenes::Picture(picture).texture) << map;
  }
  EXPECT_EQ(names["Map pine_ridge"], (std::set<std::string>{"苍岭恶狼", "松岭山贼"}));
  // Counts distinct names, not monsters.
  EXPECT_EQ(names["Map dungeon"].size(), 3u);
}

TEST_F(WorldMonsters, TheBattleWindowIsAModalWindowOfTheHudUnderTheNotices) {
  q::GameObject* window = engine.FindAny("HUD/BattleUI");
  ASSERT_NE(window, nullptr);
  EXPECT_NE(engine.FindAny("HUD/BattleUI/Panel/BattleButton/AttackButton"), nullptr);
  EXPECT_NE(engine.FindAny("HUD/EndBattleUI/Close"), nullptr);
  EXPECT_EQ(q::BattleManager::instance->BattleUI.get(), window);
  EXPECT_FALSE(window->activeSelf());
  // Both rectangles are in canvas units, so their edges compare directly, whatever the screen
  // size.
  const q::Rect panel = q::ui::FrameOf(*engine.FindAny("HUD/BattleUI/Panel")).CanvasRect();
  const q::Rect canvas = q::ui::FrameOf(*engine.FindAny("HUD")).CanvasRect();
  EXPECT_GE(panel.x, canvas.x);
  EXPECT_LE(panel.x + panel.w, canvas.x + canvas.w);
  EXPECT_GE(panel.y, canvas.y);
  EXPECT_LE(panel.y + panel.h, canvas.y + canvas.h);
  EXPECT_LT(engine.FindAny("HUD")->GetComponent<q::Canvas>()->sortingOrder,
            engine.FindAny("Notices")->GetComponent<q::Canvas>()->sortingOrder);

  auto* stack = engine.FindAny("HUD")->GetComponent<q::WindowStack>();
  ASSERT_NE(stack, nullptr);
  // No frame runs between opening the window and the checks, so the stack must answer from the
  // window's active state at once, with no battle set up behind it.
  window->SetActive(true);
  EXPECT_EQ(stack->Front(), window);
  EXPECT_TRUE(stack->ModalOpen());
  EXPECT_FALSE(stack->CloseFront()) << "the battle is answered in it, never closed by a key";
}

// A fight on the pine ridge shows the ridge's field, not the bamboo forest's.
TEST_F(WorldMonsters, TheBattleShowsTheFieldOfTheMapWhereItHappens) {
  // Past the arrival's grace, then put on the wolf.
  world.RunUntil([] { return false; }, q::ArrivalGrace::kSeconds + 0.1);
  q::GameObject& wolf = world.Object("Map pine_ridge/Monsters/pine_ridge_route1");
  // Nothing here starts the battle directly; standing on the wolf must open the window during the
  // frames run below.
  world.Player().transform().SetPosition(wolf.transform().position());
  auto* system = world.Object("HUD/BattleUI").GetComponent<q::BattleSystem>();
  ASSERT_TRUE(world.RunUntil([&] { return world.Object("HUD/BattleUI").activeSelf(); }, 2));
  // One further frame after the window turns active, before its picture is read.
  world.Frame();
  ASSERT_NE(system->field.get(), nullptr);
  EXPECT_EQ(system->field->sprite.texture,
            q::scenes::Picture("battle/field_pine_ridge.png").texture);
}

}  // namespace
