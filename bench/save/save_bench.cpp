// Cost of one save and one load of a full character: 24 bag items, 8 stone stacks, 8 equipped
// items. A save is encode + durable write (temporary, fsync, backup link, rename); a load is
// read + decode + check. Each should stay well under 5 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/services/log.hpp"
#include "save/record_check.hpp"
#include "save/save_codec.hpp"
#include "save/save_file_store.hpp"

namespace {

namespace fs = std::filesystem;
using q::save::ItemKind;

constexpr int kBag = 24, kStones = 8, kEquipment = 8;

// Catalogue ids 0 to 39 are equipment and 40 to 59 are stones, the two ranges FullRecord draws its
// item ids from. The slot counts use the same constants as the record's lists, so a change to one
// of them alters both sides together.
q::save::SaveLayout Layout() {
  q::save::SaveLayout layout;
  for (int i = 0; i < 60; ++i)
    layout.catalogue.push_back(i < 40 ? ItemKind::Equipment : ItemKind::Stone);
  layout.bagSlots = kBag;
  layout.stoneSlots = kStones;
  return layout;
}

q::GameData FullRecord() {
  q::GameData r;
  r.playerName = "独孤求败";
  r.playerLevel = 55;
  r.currentExp = 12345;
  r.levelUpExp = 30250;
  r.currentHP = 880;
  r.playerPosition = {123.456f, -78.9f, 0};
  r.cameraMaxPosition = {140.25f, 60.5f, 0};
  r.cameraMinPosition = {-12.75f, -90.125f, 0};
  r.money = 123456789;
  // The remainder keeps bag items within the equipment ids: 24 slots give 0 to 23, and ids would
  // start repeating only past 40 slots. Enhance levels run from 0 to 11 twice.
  for (int i = 0; i < kBag; ++i) {
    r.slotsSaveID.push_back(i % 40);
    r.slotsID.push_back(i);
    r.slotsEnhanceLevel.push_back(i % 12);
  }
  for (int i = 0; i < kStones; ++i) {
    // Stones begin at id 40, the first stone in Layout's catalogue, so the eight stacks take ids
    // 40 to 47 and hold 10 to 17 pieces.
    r.xuanJingSlotsSaveID.push_back(40 + i);
    r.xuanJingSlotsID.push_back(i);
    r.xuanJingHeld.push_back(10 + i);
  }
  for (int i = 0; i < kEquipment; ++i) {
    r.equipmentSlotsSaveID.push_back(i);
    r.equipmentSlotsID.push_back(i);
    r.equipmentEnhanceLevel.push_back(i);
  }
  r.gotChestTime = "2026/12/23 13:57:39";
  r.enterDungeonTime = "2026/12/23 9:05:00";
  r.remainingDungeonTimes = 1;
  return r;
}

// A scratch data directory (TMPDIR, else /tmp: put it on the disk a real one would be on).
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "quendrith-bench-save-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, which is why it gets writable data. The path
    // is set only once the directory exists.
    if (::mkdtemp(pattern.data())) path = pattern;
    q::Log::SetQuiet(true);
  }
  ~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path, ec);
  }
};

void BM_Encode(benchmark::State& state) {
  const q::GameData r = FullRecord();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string file = q::save::EncodeSave(r);
    bytes = file.size();
    benchmark::DoNotOptimize(file);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Encode);

void BM_EncodeAndWrite(benchmark::State& state) {
  ScratchDir dir;
  q::save::SaveFileStore store(dir.path);
  const q::GameData r = FullRecord();
  // Each pass saves into the same directory, so from the second pass on an earlier save is already
  // there.
  for (auto _ : state)
    if (!store.Save(r)) state.SkipWithError("save failed");
}
BENCHMARK(BM_EncodeAndWrite)->Unit(benchmark::kMillisecond);

void BM_DecodeAndCheck(benchmark::State& state) {
  // Encoded once, ahead of the timed loop, so the figure covers decoding and checking without the
  // disk.
  const std::string file = q::save::EncodeSave(FullRecord());
  const q::save::SaveLayout layout = Layout();
  for (auto _ : state) {
    auto record = q::save::DecodeSave(file);
    auto checked = q::save::CheckRecord(*record.value, layout);
    benchmark::DoNotOptimize(checked);
  }
}
BENCHMARK(BM_DecodeAndCheck);

void BM_ReadDecodeAndCheck(benchmark::State& state) {
  ScratchDir dir;
  q::save::SaveFileStore store(dir.path);
  store.Save(FullRecord());
  const q::save::SaveLayout layout = Layout();
  for (auto _ : state) {
    auto outcome = store.Load(layout);
    // Comparing the bag size as well makes a load that reports success but returns a different
    // number of bag slots count as failed.
    if (outcome.status != q::save::LoadStatus::Loaded || outcome.record.bag.size() != kBag)
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_ReadDecodeAndCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
