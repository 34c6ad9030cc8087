// Headless frame cost: a scene of 1 000 objects with components, 100 of them running routines.
#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"

namespace {

struct Spinner : q::Component {
  float angle = 0;
  void Update() override { angle += q::Time::deltaTime(); }
};

struct Pulser : q::Component {
  int beats = 0;
  void Start() override { StartRoutine(Beat()); }
  q::Routine Beat() {
    for (;;) {
      co_await q::Wait(0.05);
      ++beats;
      co_await q::NextFrame{};
    }
  }
};

void BuildScene(q::Engine& e, int objects, int routines, bool bodies) {
  for (int i = 0; i < objects; ++i) {
    auto& o = e.CreateObject("obj" + std::to_string(i));
    o.transform().SetPosition({static_cast<float>(i % 40), static_cast<float>(i / 40), 0});
    o.AddComponent<Spinner>();
    if (i < routines) o.AddComponent<Pulser>();
    if (bodies && i % 10 == 0) {
      o.AddComponent<q::Rigidbody2D>();
      o.AddComponent<q::CircleCollider2D>().radius = 0.3f;
    }
  }
}

void BM_Frame(benchmark::State& state) {
  q::Engine e({.fixedStep = 1.0 / 60});
  BuildScene(e, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
             state.range(2) != 0);
  e.RunFrame();
  for (auto _ : state) e.RunFrame();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// objects, routines, with 100 bodies and triggers or not
BENCHMARK(BM_Frame)->Args({1000, 100, 0})->Args({1000, 100, 1})->Args({1000, 0, 0});

// A burst: N routines start in one frame and all end together in a later one (a flood of
// replies each opening a prompt). The time per routine should not grow with N.
struct Burst : q::Component {
  q::Routine Once() { co_await q::NextFrame{}; }
};

void BM_RoutineBurst(benchmark::State& state) {
  q::Engine e({.fixedStep = 1.0 / 60});
  auto& b = e.CreateObject("burst").AddComponent<Burst>();
  e.RunFrame();
  const auto n = state.range(0);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < n; ++i) b.StartRoutine(b.Once());
    e.RunFrame();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutineBurst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
