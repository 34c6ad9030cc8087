// Feeds arbitrary bytes to the monster kinds' reader, the file a modder edits to add monsters,
// against the shipped item catalogue. Whatever the bytes, every kind it accepts can be fought
// and paid out: it has hit points and a hit, non-empty reward ranges, drops that are equipment
// or stones of the catalogue, a patrol speed from 0 to 1, names without mark-up, and it is the
// only kind with its id and the only one for its map and figure.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/monster_kinds.hpp"
#include "engine/services/log.hpp"
#include "items/item_catalogue.hpp"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckName(const std::string& s) {
  Check(!s.empty() && s.find('<') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const q::items::ItemCatalogue& items = [] {
    q::Log::SetQuiet(true);
    static const auto shipped = q::items::ItemCatalogue::Load();
    Check(shipped.size() > 0);
    return std::ref(shipped);
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const auto kinds = q::battle::MonsterKinds::Parse(text, items, errors);

  std::set<int> ids;
  std::set<std::pair<std::string, std::string>> places;
  for (const auto& k : kinds.kinds()) {
    Check(ids.insert(k.id).second && k.id >= 0);
    Check(places.insert({k.map, k.figure}).second);
    Check(kinds.For(k.map, k.figure) == &k);
    for (const auto* s : {&k.map, &k.figure, &k.name, &k.sheet, &k.battle, &k.face}) CheckName(*s);
    Check(k.level >= 1 && k.maxHP >= 1 && k.damage >= 1);
    Check(k.currentHP >= 1 && k.currentHP <= k.maxHP);
    Check(k.minExperience >= 0 && k.minExperience < k.maxExperience);
    Check(k.minMoney >= 0 && k.minMoney < k.maxMoney);
    Check(std::isfinite(k.speed) && k.speed >= 0 && k.speed <= 1);
    for (int id : k.drops) Check(items.IsEquipment(id) || items.IsXuanJing(id));
  }
  // A read without a problem keeps every listed kind.
  if (errors.empty()) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    Check(doc.is_object() && doc.contains("kinds") && kinds.kinds().size() == doc["kinds"].size());
  }
  return 0;
}
