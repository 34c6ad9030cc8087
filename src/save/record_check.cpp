/*
 * Turns a decoded GameData into a CheckedRecord whose list entries fit the given SaveLayout.
 * Single values are clamped, replaced or passed on first. Then one ListChecker goes through the
 * stone, bag and equipment lists and tests an entry's item id, value and slot before keeping it. A
 * problem does not stop the check: the bad entry is left out or the bad value replaced, and a line
 * goes into the one warnings list that all steps share.
 */
#include "save/record_check.hpp"

#include <algorithm>

#include "save/save_dates.hpp"

namespace q::save {

namespace {

// Taking long long lets one function serve both the int ids and the size_t counts that go into the
// warnings.
std::string S(long long v) {
  return std::to_string(v);
}

// Knows just the two kinds passed to Item as wanted; a third one would be reported as a stone
// until it gets its own text here.
const char* KindName(ItemKind kind) {
  return kind == ItemKind::Equipment ? "equipment" : "a stone";
}

struct BagItems {
  std::vector<SavedEquipment> equipment;
  std::vector<SavedChestStack> chests;
};

// Holds references to the caller's layout and warnings, so it must not outlive them. The slot
// flags are not kept here: each list pass makes its own, so slot 2 of the bag and slot 2 of the
// stones do not clash.
struct ListChecker {
  const SaveLayout& layout;
  std::vector<std::string>& warnings;

  // Length of three parallel lists; the shortest decides.
  std::size_t Count(const char* group, std::size_t a, std::size_t b, std::size_t c) {
    // Entry i needs a value from all three lists, so indexing below the shortest length stays in
    // bounds. Lists of 5, 4 and 5 entries give n = 4 and a warning that the last 1 entries are
    // dropped.
    const std::size_t n = std::min({a, b, c});
    if (a != n || b != n || c != n)
      warnings.push_back(std::string(group) + ": lists of " + S(a) + ", " + S(b) + " and " + S(c) +
                         " entries; the last " + S(std::max({a, b, c}) - n) +
                         " entries are dropped");
    return n;
  }

  bool Item(const char* group, std::size_t i, int saveID, ItemKind want) {
    // The range test comes before the kind test because the catalogue lookup below needs a valid
    // index: with 40 templates, ids 0 to 39 get that far.
    if (saveID < 0 || static_cast<std::size_t>(saveID) >= layout.catalogue.size()) {
      warnings.push_back(std::string(group) + " entry " + S(i) + ": item id " + S(saveID) +
                         " is not in the catalogue of " + S(layout.catalogue.size()) + "; dropped");
      return false;
    }
    if (layout.catalogue[static_cast<std::size_t>(saveID)] != want) {
      warnings.push_back(std::string(group) + " entry " + S(i) + ": item " + S(saveID) +
                         " is not " + KindName(want) + "; dropped");
      return false;
    }
    return true;
  }

  // `taken` has one flag per slot of the list.
  bool Slot(const char* group, std::size_t i, int slot, std::vector<bool>& taken) {
    const int slots = static_cast<int>(taken.size());
    if (slot < 0 || slot >= slots) {
      warnings.push_back(std::string(group) + " entry " + S(i) + ": slot " + S(slot) +
                         " is not one of the " + S(slots) + " slots; dropped");
      return false;
    }
    // Of two good entries for one slot, the earlier in the record wins.
    if (taken[static_cast<std::size_t>(slot)]) {
      warnings.push_back(std::string(group) + " entry " + S(i) + ": slot " + S(slot) +
                         " is already taken; dropped");
      return false;
    }
    taken[static_cast<std::size_t>(slot)] = true;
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
    // A negative slot count becomes 0 before the cast, which would otherwise ask for a huge
    // vector. With 0 slots every entry is dropped.
    std::vector<bool> taken(static_cast<std::size_t>(std::max(slotCount, 0)));
    const std::size_t n = Count(group, ids.size(), slots.size(), levels.size());
    // Slot comes last in the chain because passing it marks the slot as taken. If it ran earlier,
    // an entry for slot 3 with enhancement 101 would be dropped and still block a later good entry
    // for slot 3.
    for (std::size_t i = 0; i < n; ++i)
      if (Item(group, i, ids[i], ItemKind::Equipment) && Enhancement(group, i, levels[i]) &&
          Slot(group, i, slots[i], taken))
        out.push_back({ids[i], slots[i], levels[i]});
    return out;
  }

  // The bag holds equipment and chest stacks; the third list is an equipment's enhancement or
  // the count of a chest stack.
  BagItems Bag(const std::vector<std::int32_t>& ids, const std::vector<std::int32_t>& slots,
               const std::vector<std::int32_t>& values) {
    const char* group = "bag";
    BagItems out;
    // Equipment and chests share this one set of flags, so a chest stack cannot land in a slot
    // that equipment already holds.
    std::vector<bool> taken(static_cast<std::size_t>(std::max(layout.bagSlots, 0)));
    const std::size_t n = Count(group, ids.size(), slots.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
      // A look at the kind without a warning. An id outside the catalogue, or one that is no
      // chest, goes on to Item below, which words the warning.
      const bool inCatalogue =
          ids[i] >= 0 && static_cast<std::size_t>(ids[i]) < layout.catalogue.size();
      if (inCatalogue && layout.catalogue[static_cast<std::size_t>(ids[i])] == ItemKind::Chest) {
        if (values[i] <= 0) {
          warnings.push_back(std::string(group) + " entry " + S(i) + ": a stack of " +
                             S(values[i]) + " chests; dropped");
          continue;
        }
        if (Slot(group, i, slots[i], taken)) out.chests.push_back({ids[i], slots[i], values[i]});
        continue;
      }
      if (Item(group, i, ids[i], ItemKind::Equipment) && Enhancement(group, i, values[i]) &&
          Slot(group, i, slots[i], taken))
        out.equipment.push_back({ids[i], slots[i], values[i]});
    }
    return out;
  }

  std::vector<SavedStoneStack> Stones(const char* group, const std::vector<std::int32_t>& ids,
                                      const std::vector<std::int32_t>& slots,
                                      const std::vector<std::int32_t>& held) {
    std::vector<SavedStoneStack> out;
    std::vector<bool> taken(static_cast<std::size_t>(std::max(layout.stoneSlots, 0)));
    const std::size_t n = Count(group, ids.size(), slots.size(), held.size());
    // Two stacks of the same stone in different slots are both kept; entries are not merged by id.
    for (std::size_t i = 0; i < n; ++i) {
      if (!Item(group, i, ids[i], ItemKind::Stone)) continue;
      if (held[i] <= 0) {
        warnings.push_back(std::string(group) + " entry " + S(i) + ": a stack of " + S(held[i]) +
                           " stones; dropped");
        continue;
      }
      if (Slot(group, i, slots[i], taken)) out.push_back({ids[i], slots[i], held[i]});
    }
    return out;
  }
};

// An empty text is a normal state and gives the default date without a warning; a text that does
// not parse gives the same date with one.
DateTime Date(const char* key, const std::string& text, std::vector<std::string>& warnings) {
  if (text.empty()) return {};  // never set
  if (auto date = ParseDateText(text)) return *date;
  warnings.push_back(std::string(key) + " is not a date; the earliest date is used");
  return {};
}

}  // namespace

CheckedRecord CheckRecord(const GameData& r, const SaveLayout& layout) {
  CheckedRecord out;
  auto& warnings = out.warnings;

  // A saved level of 0 becomes 1 and one of 75 becomes 70; the comparison below then finds the
  // change and warns.
  out.playerLevel = std::clamp<std::int32_t>(r.playerLevel, 1, kMaxPlayerLevel);
  if (out.playerLevel != r.playerLevel)
    warnings.push_back("playerLevel " + S(r.playerLevel) + " is outside 1.." + S(kMaxPlayerLevel) +
                       "; " + S(out.playerLevel) + " is used");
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
  out.stones =
      check.Stones("stone slots", r.xuanJingSlotsSaveID, r.xuanJingSlotsID, r.xuanJingHeld);
  BagItems bag = check.Bag(r.slotsSaveID, r.slotsID, r.slotsEnhanceLevel);
  out.bag = std::move(bag.equipment);
  out.chests = std::move(bag.chests);
  // The slot count is capped at kEquipmentSlots even if the layout offers more, so a slot that
  // passes is also a valid equipment part, 0 to 7.
  out.equipment =
      check.Equipment("equipment slots", r.equipmentSlotsSaveID, r.equipmentSlotsID,
                      r.equipmentEnhanceLevel, std::min(layout.equipmentSlots, kEquipmentSlots));
  return out;
}

}  // namespace q::save
