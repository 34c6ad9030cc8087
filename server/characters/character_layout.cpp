/*
 * Builds a CharacterLayout out of two JSON files, or returns a sentence saying what stopped it.
 * The catalogue is read first, then the slot counts, and the first problem ends the read. A bad
 * file or slot count is an error, while a bad catalogue entry only yields a plainer item, since an
 * entry's position in the list is its id.
 */
#include "character_layout.hpp"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>

namespace quendrith::server {

namespace {

// The equipment parts in slot order, as the save file numbers them.
constexpr std::array<std::string_view, CharacterLayout::kEquipmentSlots> kParts = {
    "Helmets", "Trousers", "Clothes", "Boots", "Cloaks", "Jewels", "Belts", "Weapons"};

std::variant<nlohmann::json, std::string> read_json(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("cannot open the ") + what + " " + path;
  // With exceptions off, malformed text comes back as a discarded value, which the next line turns
  // into an error text.
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::string("the ") + what + " " + path + " is not a JSON object";
  }
  return json;
}

CatalogueItem item_of(const nlohmann::json& entry) {
  CatalogueItem item;
  if (!entry.is_object()) return item;
  const auto name = entry.find("name");
  // Read before the kind, so an entry with a missing or unknown kind still keeps its name.
  if (name != entry.end() && name->is_string()) item.name = name->get<std::string>();
  const auto kind = entry.find("kind");
  if (kind == entry.end() || !kind->is_string()) return item;
  if (*kind == "xuanjing") item.kind = ItemKind::stone;
  if (*kind == "chest") item.kind = ItemKind::chest;
  if (*kind == "equipment") {
    const auto part = entry.find("part");
    // The index in kParts becomes the slot: "Boots" gives 3. With a missing or unknown part the
    // item stays `other` with part -1, so the kind `equipment` comes only with a part from 0 to 7.
    for (std::size_t i = 0; part != entry.end() && part->is_string() && i < kParts.size(); ++i) {
      if (*part == kParts[i]) {
        item.kind = ItemKind::equipment;
        item.part = static_cast<int>(i);
      }
    }
  }
  return item;
}

}  // namespace

std::string_view equipment_part_name(int slot) {
  return slot >= 0 && slot < CharacterLayout::kEquipmentSlots
             ? kParts[static_cast<std::size_t>(slot)]
             : std::string_view();
}

std::variant<CharacterLayout, std::string> read_character_layout(const std::string& catalogue,
                                                                 const std::string& scene_values) {
  CharacterLayout layout;
  auto items = read_json(catalogue, "item catalogue");
  if (auto* problem = std::get_if<std::string>(&items)) return *problem;
  const auto& list = std::get<nlohmann::json>(items).find("items");
  if (list == std::get<nlohmann::json>(items).end() || !list->is_array()) {
    return "the item catalogue " + catalogue + " has no \"items\" list";
  }
  // Pushes one item even for an entry that is no object; skipping it would shift the ids of those
  // after it.
  for (const auto& entry : *list) layout.items.push_back(item_of(entry));

  auto values = read_json(scene_values, "scene values");
  if (auto* problem = std::get_if<std::string>(&values)) return *problem;
  const auto& json = std::get<nlohmann::json>(values);
  for (const auto& [key, slots] : {std::pair{"bagSlots", &layout.bag_slots},
                                   std::pair{"xuanJingSlots", &layout.stone_slots}}) {
    const auto value = json.find(key);
    // 0, 1001, 2.5 and "20" are all refused; the upper bound also makes the conversion to int fit.
    if (value == json.end() || !value->is_number_integer() || *value < 1 || *value > 1000) {
      return "the scene values " + scene_values + " give no count of " + key;
    }
    *slots = value->get<int>();
  }
  return layout;
}

}  // namespace quendrith::server
