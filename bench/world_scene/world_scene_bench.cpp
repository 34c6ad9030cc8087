// Frame cost of the real world scene: the four maps, the HUD, 200 remote players walking, 50
// monsters in view and a system feed given 10 000 lines (it keeps the newest 2 000); updates
// alone, and with drawing in software at 1280×720 (world sprites at twice their size), 1366×768
// (2.13 times) and 2560×1440 (four times), drawn from screen-sized copies (copies:1) and, for
// comparison, scaled as they are drawn (copies:0). Then the frame in which a feed line comes in,
// against one in which none does. named:1 shows the players' names over them, as in play (the
// other cases leave the names out, as earlier figures did). own:0 leaves the blits to SDL.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "battle/battle_manager.hpp"
#include "battle/monster_move.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/screen_copies.hpp"
#include "engine/render/world_renderer.hpp"
#include "engine/text/font.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_renderer.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/scenes.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/movement/move_and_position_sync.hpp"
#include "world/movement/other_player_position_sync.hpp"

namespace {

struct World {
  std::filesystem::path data;
  std::unique_ptr<q::text::FontLibrary> fonts;
  q::Engine engine{{.fixedStep = 1.0 / 120}};
  q::EventSystem events{engine};
  std::vector<q::Ref<q::OtherPlayerPositionSync>> avatars;

  World(int avatarCount, int feedLines, int width = 1280, int height = 720, int monsters = 0,
        bool named = false) {
    std::string error;
    fonts = q::text::FontLibrary::Open(error);
    q::Text::SetMetrics(fonts.get());
    engine.input().screenWidth = width;
    engine.input().screenHeight = height;
    q::scenes::RegisterScenes(engine);
    engine.LoadSceneNow(1);
    // The game's save goes to a scratch folder, never to the player's data.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quendrith-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) data = pattern;
    q::GameSLManager::instance->dataDirectory = data;
    engine.RunFrame();
    q::UIManager* ui = q::UIManager::instance;
    if (auto* ann = ui->announcement.get()) ann->SetActive(false);
    for (int i = 0; i < feedLines; ++i)
      ui->AppendSystemFeed("\n[系]<color='#FFFF00'>第" + std::to_string(i) +
                           "条：</color>少侠获得了铜钱×" + std::to_string(i % 97));
    q::Vec3 town = ui->birthPoint->transform().position();
    q::GameObject* avatarTemplate = nullptr;
    if (auto* move = ui->player->GetComponent<q::MoveAndPositionSync>())
      avatarTemplate = move->otherPlayerPrefab.get();
    for (int i = 0; avatarTemplate && i < avatarCount; ++i) {
      q::Vec3 at =
          town + q::Vec3{static_cast<float>(i % 20) - 10, static_cast<float>(i / 20) - 5, 0};
      auto& a = engine.Instantiate(*avatarTemplate, at);
      a.name = "侠客" + std::to_string(i);
      // Named over their heads, as the relay's avatars are.
      if (auto* label = a.GetComponentInChildren<q::Text>(); label && named) {
        label->richText = false;
        label->text = a.name;
      }
      auto* sync = a.GetComponent<q::OtherPlayerPositionSync>();
      sync->position = at;
      avatars.emplace_back(sync);
    }
    // Copies of a monster standing in view, away from the player (who would fight one met).
    q::GameObject* monster = nullptr;
    if (auto* battle = q::BattleManager::instance; battle && !battle->monsterList.empty())
      monster = battle->monsterList.front().get();
    for (int i = 0; monster && i < monsters; ++i) {
      q::Vec3 at = town +
                   q::Vec3{static_cast<float>(i % 10) * 2 - 9, i / 10 % 2 ? 3.5f : -3.5f, 0} +
                   q::Vec3{0, static_cast<float>(i / 20) * 1.2f, 0};
      auto& m = engine.Instantiate(*monster, at);
      m.SetActive(true);
      if (auto* walk = m.GetComponent<q::MonsterMove>()) walk->SetEnabled(false);
    }
    engine.RunFrame();
  }
  ~World() {
    if (auto* player = q::UIManager::instance->player.get()) {
      engine.Destroy(*player);
      engine.RunFrame();
    }
    q::Text::SetMetrics(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  }

  // Every avatar gets a new target now and then, so they keep walking.
  void Steer(std::uint64_t frame) {
    for (std::size_t i = 0; i < avatars.size(); ++i) {
      if ((frame + i) % 60 != 0 || !avatars[i]) continue;
      float angle = static_cast<float>((frame / 60 + i) % 8) * 0.785f;
      avatars[i]->position =
          avatars[i]->transform().position() + q::Vec3{2 * std::cos(angle), 2 * std::sin(angle), 0};
    }
  }
};

// The measured frames: the avatars keep walking, the feed stays as long as it was made.
void RunWalkingFrames(benchmark::State& state, World& w) {
  std::uint64_t frame = 0;
  for (auto _ : state) {
    w.Steer(frame++);
    w.engine.RunFrame();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WorldUpdate(benchmark::State& state) {
  World w(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  RunWalkingFrames(state, w);
}
BENCHMARK(BM_WorldUpdate)->Args({0, 0})->Args({200, 10000})->Unit(benchmark::kMicrosecond);

// Draws a world's frames into an offscreen target of its size.
struct Drawn {
  q::OffscreenTarget target;
  q::WorldRenderer world;
  q::UiRenderer ui;
  q::Presenter presenter;
  Drawn(World& w, int width, int height, bool copies, bool ownBlits = true)
      : target(width, height), presenter(target, [this](q::Renderer2D& r) {
          world.Draw(r);
          ui.Draw(r);
        }) {
    target.renderer().SetFonts(w.fonts.get());
    target.renderer().SetScreenCopies(copies);
    target.renderer().SetOwnBlits(ownBlits);
    presenter.Attach(w.engine);
  }
};

void BM_WorldRendered(benchmark::State& state) {
  int width = static_cast<int>(state.range(3)), height = static_cast<int>(state.range(4));
  World w(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), width, height,
          static_cast<int>(state.range(2)), state.range(6) != 0);
  Drawn d(w, width, height, state.range(5) != 0, state.range(7) != 0);
  q::OffscreenTarget& target = d.target;
  RunWalkingFrames(state, w);
  // QUENDRITH_BENCH_PNG=dir keeps the last frame of each case, to see what was measured.
  if (const char* dir = std::getenv("QUENDRITH_BENCH_PNG"))
    target.SavePng(std::filesystem::path(dir) /
                   ("world_" + std::to_string(state.range(0)) + "_" +
                    std::to_string(state.range(2)) + "_" + std::to_string(width) + "_" +
                    std::to_string(state.range(5)) + ".png"));
  w.engine.render = nullptr;
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (const q::ScreenCopies* copies = target.renderer().screenCopies()) {
    state.counters["copies"] = static_cast<double>(copies->stats().copies);
    state.counters["copies_MiB"] = static_cast<double>(copies->stats().bytes) / (1 << 20);
    state.counters["copies_made"] = static_cast<double>(copies->stats().made);
  }
}
// Old and new path side by side for each size, the empty scene next to the busy one.
void RenderedCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"players", "feed", "monsters", "w", "h", "copies", "named", "own"});
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}, std::pair{2560, 1440}})
    for (auto [copies, own] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
      b->Args({0, 0, 0, w, h, copies, 0, own});
      b->Args({200, 10000, 0, w, h, copies, 0, own});
      b->Args({200, 10000, 50, w, h, copies, 0, own});
      // The players' names over their heads, as in play.
      b->Args({200, 10000, 50, w, h, copies, 1, own});
    }
}
BENCHMARK(BM_WorldRendered)->Apply(RenderedCases)->Unit(benchmark::kMicrosecond);

// A full feed at 1280×720, the big feed window shut or open, with 200 players walking: frames
// in which one new line comes in (line:1) against frames in which none does (line:0).
void BM_FeedLine(benchmark::State& state) {
  World w(200, 10000);
  if (state.range(1) != 0)
    if (q::GameObject* panel = w.engine.FindAny("HUD/FeedPanel")) panel->SetActive(true);
  Drawn d(w, 1280, 720, true);
  w.engine.RunFrame();
  std::uint64_t frame = 0;
  for (auto _ : state) {
    w.Steer(frame);
    if (state.range(0) != 0)
      q::UIManager::instance->AppendSystemFeed(
          "\n[系]<color='#FFFF00'>第" + std::to_string(10000 + frame) +
          "条：</color>少侠获得了铜钱×" + std::to_string(frame % 97));
    ++frame;
    w.engine.RunFrame();
  }
  w.engine.render = nullptr;
  if (q::Text* feed = q::UIManager::instance->systemChannel.get())
    state.counters["feed_lines"] =
        static_cast<double>(std::count(feed->text.begin(), feed->text.end(), '\n'));
}
BENCHMARK(BM_FeedLine)
    ->ArgNames({"line", "open"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
