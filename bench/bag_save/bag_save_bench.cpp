// The real world scene with a full character: 24 bag items, 8 stone stacks, 8 equipped items.
// A save through GameSLManager gathers the record from the slots and writes it durably; a load
// reads, checks and rebuilds all 40 items and the stone copies (goal: at most 5 ms each). And
// the frame with the bag or the equipment window open against both closed, updates alone and
// drawn at 1280×720 in software.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/world_renderer.hpp"
#include "engine/services/log.hpp"
#include "engine/text/font.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_renderer.hpp"
#include "items/equipment.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "items/slot_model.hpp"
#include "items/xuan_jing.hpp"
#include "save/save_codec.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/scenes.hpp"
#include "world/hud/ui_manager.hpp"

namespace {

namespace fs = std::filesystem;

struct FullWorld {
  fs::path data;
  std::unique_ptr<q::text::FontLibrary> fonts;
  q::Engine engine{{.fixedStep = 1.0 / 120}};
  q::EventSystem events{engine};
  q::GameSLManager* save = nullptr;
  q::InventoryManager* bag = nullptr;
  q::EquipmentManager* equipment = nullptr;

  FullWorld() {
    std::string pattern = (fs::temp_directory_path() / "quendrith-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) data = pattern;
    q::Log::SetQuiet(true);
    std::string error;
    fonts = q::text::FontLibrary::Open(error);
    q::Text::SetMetrics(fonts.get());
    engine.input().screenWidth = 1280;
    engine.input().screenHeight = 720;
    q::scenes::RegisterScenes(engine);
    engine.LoadSceneNow(1);
    save = q::GameSLManager::instance;
    bag = q::InventoryManager::instance;
    equipment = q::EquipmentManager::instance;
    save->dataDirectory = data;
    engine.RunFrame();
    engine.RunFrame();
    if (auto* ann = q::UIManager::instance->announcement.get()) ann->SetActive(false);
    Fill();
    engine.RunFrame();
  }
  ~FullWorld() {
    // The player's exit save goes while the folder is still there.
    if (auto* player = q::UIManager::instance->player.get()) {
      engine.Destroy(*player);
      engine.RunFrame();
    }
    q::Text::SetMetrics(nullptr);
    std::error_code ec;
    fs::remove_all(data, ec);
  }

  // Every bag slot, stone slot and equipment slot taken, with enhanced equipment.
  void Fill() {
    const auto& list = save->itemList;
    std::vector<int> equipmentIds, stoneIds;
    for (int id = 0; id < static_cast<int>(list.size()); ++id) {
      if (!list[id]) continue;
      if (list[id]->GetComponent<q::Equipment>()) equipmentIds.push_back(id);
      if (list[id]->GetComponent<q::XuanJing>()) stoneIds.push_back(id);
    }
    for (int i = 0; i < static_cast<int>(bag->slots.size()); ++i) {
      auto& item =
          q::items::PlaceCopy(*list[equipmentIds[i % equipmentIds.size()]], bag->slots, i, "item");
      item.GetComponent<q::Equipment>()->enhancement = i % 7;
    }
    for (int i = 0; i < static_cast<int>(bag->xuanJingSlots.size()); ++i)
      q::items::PlaceCopy(*list[stoneIds[i % stoneIds.size()]], bag->xuanJingSlots, i, "stone")
          .GetComponent<q::XuanJing>()
          ->xuanJingHeld = 10 + i;
    for (int part = 0; part < static_cast<int>(equipment->equipmentSlots.size()); ++part)
      for (int id : equipmentIds)
        if (static_cast<int>(list[id]->GetComponent<q::Equipment>()->equipmentPart) == part) {
          q::items::PlaceCopy(*list[id], equipment->equipmentSlots, part, "worn", 0.6f);
          break;
        }
  }
};

void BM_GameSaveFull(benchmark::State& state) {
  FullWorld w;
  for (auto _ : state)
    if (!w.save->SaveGame()) state.SkipWithError("the save failed");
}
BENCHMARK(BM_GameSaveFull)->Unit(benchmark::kMillisecond);

// The part of the save that is the game's own: the record gathered from the slots and encoded,
// without the write to the disk (whose fsync is most of BM_GameSaveFull).
void BM_GameSaveGatherAndEncode(benchmark::State& state) {
  FullWorld w;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto record = w.save->SaveData();
    bytes = q::save::EncodeSave(*record).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GameSaveGatherAndEncode)->Unit(benchmark::kMicrosecond);

void BM_GameLoadFull(benchmark::State& state) {
  FullWorld w;
  w.save->SaveGame();
  for (auto _ : state) {
    if (!w.save->LoadGame()) state.SkipWithError("the load failed");
    // The items the load replaced go at the end of the frame.
    state.PauseTiming();
    w.engine.RunFrame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GameLoadFull)->Unit(benchmark::kMillisecond);

// 0: both closed; 1: the bag open; 2: the equipment window open; 3: both (the HUD buttons open
// one at a time, so this is the upper bound). An open window shows its description, as after
// a click in it.
void ShowWindows(FullWorld& w, std::int64_t which) {
  const bool bag = which & 1, equipment = which & 2;
  w.bag->bagUI->SetActive(bag);
  w.bag->describeGameObject->SetActive(bag);
  w.equipment->equipmentUI->SetActive(equipment);
  w.equipment->describeGameObject->SetActive(equipment);
}

// Updates alone: the item texts are rebuilt every frame while their window is open.
void BM_FrameUpdate(benchmark::State& state) {
  FullWorld w;
  ShowWindows(w, state.range(0));
  w.engine.RunFrame();
  for (auto _ : state) w.engine.RunFrame();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameUpdate)->ArgName("open")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_FrameDrawn(benchmark::State& state) {
  FullWorld w;
  ShowWindows(w, state.range(0));
  q::OffscreenTarget target(1280, 720);
  target.renderer().SetFonts(w.fonts.get());
  q::WorldRenderer world;
  q::UiRenderer ui;
  q::Presenter presenter(target, [&](q::Renderer2D& r) {
    world.Draw(r);
    ui.Draw(r);
  });
  presenter.Attach(w.engine);
  w.engine.RunFrame();
  for (auto _ : state) w.engine.RunFrame();
  w.engine.render = nullptr;
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameDrawn)->ArgName("open")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
