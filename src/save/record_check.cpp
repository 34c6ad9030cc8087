#include "save/record_check.hpp"

#include <algorithm>
#include <set>

#include "save/save_dates.hpp"

namespace q::save {

namespace {

std::string S(long long v) {
  return std::to_string(v);
}

const char* KindName(ItemKind kind) {
  return kind == ItemKind::Equipment ? "equipment" : "a stone";
}

struct ListChecker {
  const SaveLayout& layout;
  std::vector<std::string>& warnings;

  // Length of three parallel lists; the shortest decides.
  std::size_t Count(const char* group, std::size_t a, std::size_t b, std::size_t c) {
    const std::size_t n = std::min({a, b, c});
    if (a != n || b != n || c != n)
      warnings.push_back(std::string(group) + ": lists of " + S(a) + ", " + S(b) + " and " +
                         S(c) + " entries; the last " + S(std::max({a, b, c}) - n) +
                         " entries are dropped");
    return n;
  }

  bool Item(const char* group, std::size_t i, int saveID, ItemKind want) {
    if (saveID < 0 || static_cast<std::size_t>(saveID) >= layout.catalogue.size()) {
      warnings.push_back(std::string(group) + " entry " + S(i) + ": item id " + S(saveID) +
                         " is not in the catalogue of " + S(layout.catalogue.size()) +
                         "; dropped");
      return false;
    }
    if (layout.catalogue[static_cast<std::size_t>(saveID)] != want) {
      warnings.push_back(std::string(group) + " entry " + S(i) + ": item " + S(saveID) +
                         " is not " + KindName(want) + "; dropped");
      return false;
    }
    return true;
  }

  bool Slot(const char* group, std::size_t i, int slot, int slots, std::set<int>& taken) {
    if (slot < 0 || slot >= slots) {
      warnings.push_back(std::string(group) + " entry " + S(i) + ": slot " + S(slot) +
                         " is not one of the " + S(slots) + " slots; dropped");
      return false;
    }
    if (!taken.insert(slot).second) {
      warnings.push_back(std::string(group) + " entry " + S(i) + ": slot " + S(slot) +
                         " is already taken; dropped");
      return false;
    }
    return true;
  }

  bool Enhancement(const char* group, std::size_t i, int level) {
    if (level >= 0 && level <= kMaxEnhancement) return true;
    warnings.push_back(std::string(group) + " entry " + S(i) + ": enhancement " + S(level) +
                       " is outside 0.." + S(kMaxEnhancement) + "; dropped");
    return false;
  }

  std::vector<SavedEquipment> Equipment(const char* group, const std::vector<std::int32_t>& ids,
                                        const std::vector<std::int32_t>& slots,
                                        const std::vector<std::int32_t>& levels, int slotCount) {
    std::vector<SavedEquipment> out;
    std::set<int> taken;
    const std::size_t n = Count(group, ids.size(), slots.size(), levels.size());
    for (std::size_t i = 0; i < n; ++i)
      if (Item(group, i, ids[i], ItemKind::Equipment) && Enhancement(group, i, levels[i]) &&
          Slot(group, i, slots[i], slotCount, taken))
        out.push_back({ids[i], slots[i], levels[i]});
    return out;
  }
};

DateTime Date(const char* key, const std::string& text, std::vector<std::string>& warnings) {
  if (text.empty()) return {};  // never set
  if (auto date = ParseDateText(text)) return *date;
  warnings.push_back(std::string(key) + ": \"" + text +
                     "\" is not a date; the earliest date is used");
  return {};
}

}  // namespace

CheckedRecord CheckRecord(const GameData& r, const SaveLayout& layout) {
  CheckedRecord out;
  auto& warnings = out.warnings;

  out.playerLevel = std::clamp<std::int32_t>(r.playerLevel, 1, kMaxPlayerLevel);
  if (out.playerLevel != r.playerLevel)
    warnings.push_back("playerLevel " + S(r.playerLevel) + " is outside 1.." +
                       S(kMaxPlayerLevel) + "; " + S(out.playerLevel) + " is used");
  out.currentExp = r.currentExp;
  out.levelUpExp = r.levelUpExp;
  out.currentHP = r.currentHP;
  out.playerPosition = r.playerPosition;
  out.cameraMaxPosition = r.cameraMaxPosition;
  out.cameraMinPosition = r.cameraMinPosition;

  out.money = r.money;
  if (r.money < 0) {
    warnings.push_back("money " + S(r.money) + " is negative; 0 is used");
    out.money = 0;
  }

  out.gotChestTime = Date("gotChestTime", r.gotChestTime, warnings);
  out.enterDungeonTime = Date("enterDungeonTime", r.enterDungeonTime, warnings);
  out.remainingDungeonTimes = r.remainingDungeonTimes;

  ListChecker check{layout, warnings};
  {
    const char* group = "stone slots";
    std::set<int> taken;
    const std::size_t n = check.Count(group, r.xuanJingSlotsSaveID.size(),
                                      r.xuanJingSlotsID.size(), r.xuanJingHeld.size());
    for (std::size_t i = 0; i < n; ++i) {
      const int id = r.xuanJingSlotsSaveID[i], slot = r.xuanJingSlotsID[i],
                held = r.xuanJingHeld[i];
      if (!check.Item(group, i, id, ItemKind::Stone)) continue;
      if (held <= 0) {
        warnings.push_back(std::string(group) + " entry " + S(i) + ": a stack of " + S(held) +
                           " stones; dropped");
        continue;
      }
      if (check.Slot(group, i, slot, layout.stoneSlots, taken)) out.stones.push_back({id, slot, held});
    }
  }
  out.bag = check.Equipment("bag", r.slotsSaveID, r.slotsID, r.slotsEnhanceLevel, layout.bagSlots);
  out.equipment =
      check.Equipment("equipment slots", r.equipmentSlotsSaveID, r.equipmentSlotsID,
                      r.equipmentEnhanceLevel, std::min(layout.equipmentSlots, kEquipmentSlots));
  return out;
}

}  // namespace q::save
