#pragma once
// Checks a read save record against the running game before anything of it is applied. A bad
// entry is dropped with a warning and the rest loads; nothing that comes out of here can make
// the loader index past a list or put two items in one slot.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/services/date_time.hpp"
#include "save/game_data.hpp"

namespace q::save {

enum class ItemKind : std::uint8_t { Other, Equipment, Stone, Chest };

inline constexpr int kEquipmentSlots = 8;   // one per equipment part, Helmets 0 .. Weapons 7
inline constexpr int kMaxPlayerLevel = 70;  // the level-up rule never goes higher
// Far beyond what stones can reach; above it the 1.1^n stat scaling leaves the integers.
inline constexpr int kMaxEnhancement = 100;

// What the game offers to load into.
struct SaveLayout {
  std::vector<ItemKind> catalogue;  // kind of each item template, index = saveID
  int bagSlots = 0;
  int stoneSlots = 0;
  int equipmentSlots = kEquipmentSlots;
};

struct SavedEquipment {
  int saveID = 0;
  int slot = 0;  // bag slot, or equipment slot (= equipment part)
  int enhancement = 0;
  bool operator==(const SavedEquipment&) const = default;
};

struct SavedStoneStack {
  int saveID = 0;
  int slot = 0;
  int held = 0;
  bool operator==(const SavedStoneStack&) const = default;
};

// A stack of chests in a bag slot: a bag entry of the record whose id is a chest, its third
// list (the enhancement of equipment) holding how many chests the stack has.
struct SavedChestStack {
  int saveID = 0;
  int slot = 0;
  int held = 0;
  bool operator==(const SavedChestStack&) const = default;
};

// A record fit to apply, in the order it is applied.
struct CheckedRecord {
  std::int32_t playerLevel = 0;
  std::int32_t currentExp = 0;
  std::int32_t levelUpExp = 0;
  std::int32_t currentHP = 0;
  Vec3 playerPosition;
  Vec3 cameraMaxPosition;
  Vec3 cameraMinPosition;
  std::int32_t money = 0;  // copper; gold and silver follow by carrying
  DateTime gotChestTime;   // the smallest date when missing or unreadable
  DateTime enterDungeonTime;
  std::int32_t remainingDungeonTimes = 0;
  std::vector<SavedStoneStack> stones;  // in record order
  std::vector<SavedEquipment> bag;
  std::vector<SavedChestStack> chests;  // in the bag's slots, beside its equipment
  std::vector<SavedEquipment> equipment;
  std::vector<std::string> warnings;  // one line per thing dropped or mended
};

CheckedRecord CheckRecord(const GameData& record, const SaveLayout& layout);

}  // namespace q::save
