#pragma once
// The save record: what the save file holds of the character, field by field in file order.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace q {

struct GameData {
  std::string playerName;  // written for the reader's sake; never applied
  std::int32_t playerLevel = 0;
  std::int32_t currentExp = 0;
  std::int32_t levelUpExp = 0;
  std::int32_t currentHP = 0;
  Vec3 playerPosition;
  Vec3 cameraMaxPosition;
  Vec3 cameraMinPosition;
  std::int32_t money = 0;  // gold × 10000 + silver × 100 + copper
  // The bag's items, entry i of the three lists being one item, in slot order: equipment with
  // its enhancement level, or a stack of chests with (in slotsEnhanceLevel) its count.
  std::vector<std::int32_t> slotsSaveID;
  std::vector<std::int32_t> slotsID;
  std::vector<std::int32_t> slotsEnhanceLevel;
  // Stone stacks.
  std::vector<std::int32_t> xuanJingSlotsSaveID;
  std::vector<std::int32_t> xuanJingSlotsID;
  std::vector<std::int32_t> xuanJingHeld;
  // Equipped items; the slot is the item's equipment part.
  std::vector<std::int32_t> equipmentSlotsSaveID;
  std::vector<std::int32_t> equipmentSlotsID;
  std::vector<std::int32_t> equipmentEnhanceLevel;
  std::string gotChestTime;  // date-time text; "" when never set
  std::string enterDungeonTime;
  std::int32_t remainingDungeonTimes = 0;

  bool operator==(const GameData&) const = default;
};

}  // namespace q
