#pragma once
// The item catalogue: every item template the game can make, read from the content data
// (assets/items/catalogue.json). An item's place in the list is its id (`saveID`), which the
// save file and trade messages carry, so the list only ever grows at its end.
//
// The catalogue is plain data: the save code asks it what an id is, and the scene turns each
// entry into an item template (scenes/item_templates.hpp).
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "items/equipment_part.hpp"

namespace q {
class Equipment;
class TreasureChest;
class XuanJing;
}  // namespace q

namespace q::items {

enum class ItemKind { None, Equipment, XuanJing, Chest };

// The authored values of an equipment template (see Equipment for their meaning).
struct EquipmentEntry {
  std::string equipmentName;
  int level = 0;
  std::string type;
  std::string occupation;
  int maxDurability = 0;
  int curDurability = 0;
  int agile = 0, power = 0, wise = 0, damage = 0, health = 0, magic = 0, armor = 0;
  float evation = 0, hitRate = 0, critical = 0;
  int resisitance = 0;
  int boughtPrice = 0;
  int soldMoney = 0;
  EquipmentPart equipmentPart = EquipmentPart::Helmets;
  std::string color;
  std::string description;
};

struct XuanJingEntry {
  std::string xuanJingName;
  int xuanJingLevel = 1;
  int xuanJingHeld = 1;
  int boughtPrice = 0;
  int soldMoney = 0;
  std::string color;
  std::string description;
};

struct ChestEntry {
  std::string chestName;
  int chestHeld = 1;
  std::string color;
  std::string description;
};

struct CatalogueEntry {
  std::string icon;  // picture under sprites/
  // monostate: an entry the content check refused; it keeps its place so later ids stay.
  std::variant<std::monostate, EquipmentEntry, XuanJingEntry, ChestEntry> item;

  ItemKind kind() const;
  // The display name ("" for a refused entry).
  const std::string& name() const;
};

class ItemCatalogue {
 public:
  static constexpr std::string_view kPath = "items/catalogue.json";

  // Reads and checks a catalogue text. Each problem is added to `errors` as one line naming
  // the entry; a refused entry stays in the list as a hole (kind None). A text that is not a
  // catalogue at all gives an empty catalogue.
  static ItemCatalogue Parse(std::string_view json, std::vector<std::string>& errors);
  // The shipped catalogue; every problem goes to the log as an error.
  static ItemCatalogue Load();

  int size() const { return static_cast<int>(entries_.size()); }
  const std::vector<CatalogueEntry>& entries() const { return entries_; }
  // Null for an id that is not in the list.
  const CatalogueEntry* At(int id) const;

  // None for an id outside the list and for a refused entry.
  ItemKind KindOf(int id) const;
  bool IsEquipment(int id) const { return KindOf(id) == ItemKind::Equipment; }
  bool IsXuanJing(int id) const { return KindOf(id) == ItemKind::XuanJing; }
  bool IsChest(int id) const { return KindOf(id) == ItemKind::Chest; }
  // The part of an equipment id; nothing for any other id.
  std::optional<EquipmentPart> PartOf(int id) const;

  const EquipmentEntry* EquipmentAt(int id) const;
  const XuanJingEntry* XuanJingAt(int id) const;
  const ChestEntry* ChestAt(int id) const;

 private:
  std::vector<CatalogueEntry> entries_;
};

// Copies an entry's authored values into an item component; `saveID` is the entry's id.
void Fill(Equipment& item, const EquipmentEntry& entry, int saveID);
void Fill(XuanJing& item, const XuanJingEntry& entry, int saveID);
void Fill(TreasureChest& item, const ChestEntry& entry);

// Whether `tag` is an opening colour tag the text renderer understands: <color=V> with V a
// colour value, bare or in matching quotes.
bool IsColorTag(std::string_view tag);

}  // namespace q::items
