// Frame cost of the real world scene with monsters patrolling in view of the town's birth point,
// beside 200 walking remote players and a system feed of 10 000 lines; against the same scene
// with no monster at all. Updates alone, and with drawing at 1280×720 in software.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "battle/battle_manager.hpp"
#include "battle/monster_move.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/world_renderer.hpp"
#include "engine/services/log.hpp"
#include "engine/text/font.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_renderer.hpp"
#include "scenes/scenes.hpp"
#include "session/session.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/movement/move_and_position_sync.hpp"
#include "world/movement/other_player_position_sync.hpp"

namespace {

// Builds the populated scene once per benchmark run, then times a loop in which Steer hands out
// walking targets and the engine runs one frame. World does the setup in a fixed order: sign in,
// load the scene, fill the feed, clone the avatars, then replace the monsters. It reaches the game
// through the UIManager, BattleManager and Session singletons, so it undoes its sign-in and the
// text metrics when it goes. Both benchmarks share RunWalkingFrames and differ in whether a
// Presenter is attached to the engine.
constexpr int kAvatars = 200;
constexpr int kFeedLines = 10000;

// Members are destroyed in reverse order, so the engine and its objects go before the fonts they
// may still measure with.
struct World {
  std::unique_ptr<q::text::FontLibrary> fonts;
  q::Engine engine{{.fixedStep = 1.0 / 120}};
  q::EventSystem events{engine};
  std::vector<q::Ref<q::OtherPlayerPositionSync>> avatars;

  // `labels`: the monsters' name labels are shown.
  World(int monsters, bool labels) {
    std::string error;
    fonts = q::text::FontLibrary::Open(error);
    // A raw pointer is handed over here, which is why the destructor resets it before `fonts` is
    // freed.
    q::Text::SetMetrics(fonts.get());
    engine.input().screenWidth = 1280;
    engine.input().screenHeight = 720;
    q::Log::SetQuiet(true);
    q::Session::Current().SignIn("bench01", "少侠");
    q::scenes::RegisterScenes(engine);
    engine.LoadSceneNow(1);
    engine.RunFrame();
    q::UIManager* ui = q::UIManager::instance;
    if (auto* ann = ui->announcement.get()) ann->SetActive(false);
    for (int i = 0; i < kFeedLines; ++i)
      ui->AppendSystemFeed("\n[系]<color='#FFFF00'>第" + std::to_string(i) +
                           "条：</color>少侠获得了铜钱×" + std::to_string(i % 97));
    const q::Vec3 town = ui->birthPoint->transform().position();
    q::GameObject* avatarTemplate = nullptr;
    if (auto* move = ui->player->GetComponent<q::MoveAndPositionSync>())
      avatarTemplate = move->otherPlayerPrefab.get();
    for (int i = 0; avatarTemplate && i < kAvatars; ++i) {
      // Avatars stand in 20 columns and 10 rows around the town: i = 0 is at (-10, -5) from it and
      // i = 199 at (9, 4).
      q::Vec3 at =
          town + q::Vec3{static_cast<float>(i % 20) - 10, static_cast<float>(i / 20) - 5, 0};
      auto& a = engine.Instantiate(*avatarTemplate, at);
      a.name = "侠客" + std::to_string(i);
      auto* sync = a.GetComponent<q::OtherPlayerPositionSync>();
      // The target starts at the spawn point, so an avatar has nowhere to go until Steer moves its
      // target.
      sync->position = at;
      avatars.emplace_back(sync);
    }
    PlaceMonsters(town, monsters, labels);
    engine.RunFrame();
  }
  ~World() {
    q::Text::SetMetrics(nullptr);
    q::Session::Current().SignOut();
  }

  // The maps' monsters leave; `count` copies of them patrol small triangles in rows above the
  // player, in view, each on markers of its own.
  void PlaceMonsters(q::Vec3 town, int count, bool labels) {
    q::BattleManager* battle = q::BattleManager::instance;
    // The originals are collected before any copy is made, because `monsterList` grows in the loop
    // below and copies must not become templates.
    std::vector<q::GameObject*> kinds;
    for (auto& m : battle->monsterList) {
      kinds.push_back(m.get());
      m->SetActive(false);
    }
    q::GameObject& group = engine.CreateObject("BenchMonsters");
    for (int i = 0; i < count && !kinds.empty(); ++i) {
      // Ten monsters to a row, with i / 10 as integer division: i = 23 is column 3, row 2, so its
      // home lies at (-2.8, 3.3) from the town.
      const q::Vec3 home =
          town + q::Vec3{static_cast<float>(i % 10) * 1.9f - 8.5f, 1.5f + (i / 10) * 0.9f, 0};
      auto marker = [&](q::Vec3 at) -> q::GameObject& {
        q::GameObject& m = engine.CreateObject("marker", &group.transform());
        m.transform().SetPosition(at);
        return m;
      };
      q::GameObject& h = marker(home);
      q::GameObject& a = marker(home + q::Vec3{0.8f, 0.3f, 0});
      q::GameObject& b = marker(home + q::Vec3{0.4f, 0.7f, 0});
      const q::GameObject& kind = *kinds[static_cast<std::size_t>(i) % kinds.size()];
      auto copy = kind.Clone();
      // The original was switched off above, so its copy is switched on explicitly.
      copy->SetActive(true);
      q::GameObject& m = engine.Adopt(std::move(copy), &group.transform());
      m.transform().SetPosition(home);
      auto* move = m.GetComponent<q::MonsterMove>();
      // Pointing the copy at itself and at its own three markers keeps two copies from sharing a
      // route.
      move->monster = &m;
      move->originalPosition = &h;
      move->position1 = &a;
      move->position2 = &b;
      battle->monsterList.emplace_back(&m);
      if (!labels)
        if (q::GameObject* label = m.FindChild("NameLabel")) label->SetActive(false);
    }
  }

  // Every avatar gets a new target now and then, so they keep walking.
  void Steer(std::uint64_t frame) {
    for (std::size_t i = 0; i < avatars.size(); ++i) {
      // Retargeting is staggered by index to spread its cost: frame 0 steers avatars 0, 60, 120
      // and 180, frame 1 steers 59, 119 and 179. An empty reference is skipped.
      if ((frame + i) % 60 != 0 || !avatars[i]) continue;
      // The heading is one of eight, about 45 degrees apart, and the new target lies 2 units from
      // where the avatar is now.
      float angle = static_cast<float>((frame / 60 + i) % 8) * 0.785f;
      avatars[i]->position =
          avatars[i]->transform().position() + q::Vec3{2 * std::cos(angle), 2 * std::sin(angle), 0};
    }
  }
};

void RunWalkingFrames(benchmark::State& state, World& w) {
  std::uint64_t frame = 0;
  for (auto _ : state) {
    // Steering is inside the timed loop, so its cost is part of each reported frame.
    w.Steer(frame++);
    w.engine.RunFrame();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Shows whether a battle was running when the loop ended, since that would change what the
  // frames cost.
  state.counters["battles"] = q::BattleManager::instance->BattleRunning() ? 1 : 0;
}

void BM_WorldUpdate(benchmark::State& state) {
  World w(static_cast<int>(state.range(0)), state.range(1) != 0);
  RunWalkingFrames(state, w);
}
BENCHMARK(BM_WorldUpdate)
    ->ArgNames({"monsters", "labels"})
    ->Args({0, 1})
    ->Args({50, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_WorldRendered(benchmark::State& state) {
  World w(static_cast<int>(state.range(0)), state.range(1) != 0);
  q::OffscreenTarget target(1280, 720);
  target.renderer().SetFonts(w.fonts.get());
  q::WorldRenderer world;
  q::UiRenderer ui;
  q::Presenter presenter(target, [&](q::Renderer2D& r) {
    world.Draw(r);
    ui.Draw(r);
  });
  // The draw callback holds `world` and `ui` by reference, so `render` is cleared below before
  // they go out of scope.
  presenter.Attach(w.engine);
  RunWalkingFrames(state, w);
  w.engine.render = nullptr;
}
// The monsters drawn with and without their name labels: the labels are text.
BENCHMARK(BM_WorldRendered)
    ->ArgNames({"monsters", "labels"})
    ->Args({0, 1})
    ->Args({50, 1})
    ->Args({50, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
