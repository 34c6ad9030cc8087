// libFuzzer target for reading a save file: the binary wrapper, the JSON record and the checks
// before loading. Whatever the bytes, reading never goes past them, a record that reads is
// written and read back unchanged, and nothing unfit leaves the checks.
//
//   cmake -DCMAKE_CXX_COMPILER=clang++ ... && save_fuzzer tests/save/corpus -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "save/nrbf.hpp"
#include "save/record_check.hpp"
#include "save/save_codec.hpp"

namespace {

using q::save::ItemKind;

const q::save::SaveLayout kLayout{{ItemKind::Equipment, ItemKind::Stone, ItemKind::Other,
                                   ItemKind::Equipment, ItemKind::Stone, ItemKind::Equipment},
                                  24,
                                  8,
                                  8};

void Require(bool ok) {
  if (!ok) std::abort();
}

template <class Entry>
void RequireFit(const std::vector<Entry>& entries, ItemKind kind, int slots) {
  std::set<int> taken;
  for (const Entry& e : entries) {
    Require(e.saveID >= 0 && static_cast<std::size_t>(e.saveID) < kLayout.catalogue.size());
    Require(kLayout.catalogue[static_cast<std::size_t>(e.saveID)] == kind);
    Require(e.slot >= 0 && e.slot < slots && taken.insert(e.slot).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // First byte odd: the rest is the JSON text, wrapped here, so that most inputs reach the
  // JSON reader; even: the rest is the file.
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string wrapped = (data[0] & 1) ? q::save::WrapNrbfString(rest) : std::string();
  const auto record = q::save::DecodeSave((data[0] & 1) ? std::string_view(wrapped) : rest);
  if (!record) {
    Require(!record.error.empty());
    return 0;
  }

  const auto again = q::save::DecodeSave(q::save::EncodeSave(*record.value));
  Require(again && *again.value == *record.value);

  const auto checked = q::save::CheckRecord(*record.value, kLayout);
  RequireFit(checked.bag, ItemKind::Equipment, kLayout.bagSlots);
  RequireFit(checked.stones, ItemKind::Stone, kLayout.stoneSlots);
  RequireFit(checked.equipment, ItemKind::Equipment, kLayout.equipmentSlots);
  for (const auto& e : checked.bag) Require(e.enhancement >= 0);
  for (const auto& e : checked.equipment) Require(e.enhancement >= 0);
  for (const auto& s : checked.stones) Require(s.held > 0);
  Require(checked.money >= 0);
  Require(checked.playerLevel >= 1 && checked.playerLevel <= q::save::kMaxPlayerLevel);
  return 0;
}
