/*
 * Converts equipment parts to and from stored numbers and display names. The name table is indexed
 * by the enum's value, so its order must follow the enum.
 */
#include "items/equipment_part.hpp"

#include <array>

namespace q {

namespace {
constexpr std::array<std::string_view, kEquipmentPartCount> kNames = {
    "Helmets", "Trousers", "Clothes", "Boots", "Cloaks", "Jewels", "Belts", "Weapons"};
}

std::optional<EquipmentPart> EquipmentPartFromValue(long long value) {
  if (value < 0 || value >= kEquipmentPartCount) return std::nullopt;
  return static_cast<EquipmentPart>(value);
}

std::optional<EquipmentPart> EquipmentPartFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<EquipmentPart>(i);
  return std::nullopt;
}

std::string_view EquipmentPartName(EquipmentPart part) {
  // A negative value cast into the enum becomes a huge index here, so one test covers both ends.
  auto i = static_cast<std::size_t>(part);
  return i < kNames.size() ? kNames[i] : std::string_view("?");
}

}  // namespace q
