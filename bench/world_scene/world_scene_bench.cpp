// Frame cost of the real world scene: the four maps, the HUD, 200 remote players walking and a
// system feed of 10 000 lines; updates alone, and with drawing in software at 1280×720 (world
// sprites at twice their size), 1366×768 (2.13 times) and 2560×1440 (four times), drawn from
// screen-sized copies (copies:1) and, for comparison, scaled as they are drawn (copies:0).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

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

  World(int avatarCount, int feedLines, int width = 1280, int height = 720) {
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
      auto* sync = a.GetComponent<q::OtherPlayerPositionSync>();
      sync->position = at;
      avatars.emplace_back(sync);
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

void BM_WorldRendered(benchmark::State& state) {
  int width = static_cast<int>(state.range(2)), height = static_cast<int>(state.range(3));
  World w(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), width, height);
  q::OffscreenTarget target(width, height);
  target.renderer().SetFonts(w.fonts.get());
  target.renderer().SetScreenCopies(state.range(4) != 0);
  q::WorldRenderer world;
  q::UiRenderer ui;
  q::Presenter presenter(target, [&](q::Renderer2D& r) {
    world.Draw(r);
    ui.Draw(r);
  });
  presenter.Attach(w.engine);
  RunWalkingFrames(state, w);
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
  b->ArgNames({"players", "feed", "w", "h", "copies"});
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}, std::pair{2560, 1440}})
    for (int copies : {0, 1})
      for (auto [players, feed] : {std::pair{0, 0}, std::pair{200, 10000}})
        b->Args({players, feed, w, h, copies});
}
BENCHMARK(BM_WorldRendered)->Apply(RenderedCases)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
