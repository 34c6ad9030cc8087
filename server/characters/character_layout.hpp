// What a save record may hold, as the game has it: the kind of each catalogue entry (and the
// equipment slot of each equipment) and the number of bag and stone slots; and the entries'
// names, for the operator's console. Read from the
// client's content data: the item catalogue and the world scene's values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quendrith::server {

enum class ItemKind : std::uint8_t { other, equipment, stone, chest };

struct CatalogueItem {
  ItemKind kind = ItemKind::other;
  int part = -1;     // equipment: the equipment slot that takes it (Helmets 0 .. Weapons 7)
  std::string name;  // as the catalogue names it; may be empty
};

struct CharacterLayout {
  std::vector<CatalogueItem> items;  // index = catalogue id
  int bag_slots = 0;
  int stone_slots = 0;
  static constexpr int kEquipmentSlots = 8;
  static constexpr int kMaxLevel = 70;
  static constexpr int kMaxEnhancement = 100;

  const CatalogueItem* item(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < items.size()
               ? &items[static_cast<std::size_t>(id)]
               : nullptr;
  }
};

// The save file's name of equipment slot `slot` ("Helmets" .. "Weapons"), or "" outside them.
std::string_view equipment_part_name(int slot);

// The layout from the catalogue file ({"items": [...]}, each entry's "kind", "part" and
// "name") and the scene values file ("bagSlots", "xuanJingSlots"), or why they could not be
// read. An entry the client would refuse keeps its place as `other`.
std::variant<CharacterLayout, std::string> read_character_layout(const std::string& catalogue,
                                                                 const std::string& scene_values);

}  // namespace quendrith::server
