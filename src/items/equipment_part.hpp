#pragma once
// The kinds of equipment. The numeric value is the index of the equipment slot that takes the
// item and is what the save file stores, so the values never change.
#include <optional>
#include <string_view>

namespace q {

enum class EquipmentPart : int {
  Helmets = 0,
  Trousers = 1,
  Clothes = 2,
  Boots = 3,
  Cloaks = 4,
  Jewels = 5,
  Belts = 6,
  Weapons = 7,
};

inline constexpr int kEquipmentPartCount = 8;

// The part of a stored value; nothing for a value outside 0..7 (a broken save or content entry,
// which the reader skips and reports).
std::optional<EquipmentPart> EquipmentPartFromValue(long long value);
// The part by its name ("Helmets" … "Weapons"); nothing for any other text.
std::optional<EquipmentPart> EquipmentPartFromName(std::string_view name);
std::string_view EquipmentPartName(EquipmentPart part);

}  // namespace q
