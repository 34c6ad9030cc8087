/*
 * Turns the JSON item list into checked, typed entries, answers lookups by id, and copies an
 * entry's values into item components. Load reads the text and passes it to Parse, which runs one
 * EntryReader over each list element. The reader adds its problems to a shared error list, and its
 * ok() decides whether the element is stored or leaves a hole. Reading goes on after a problem, so
 * one run can report several faults of the same entry. Position in the list is the id throughout,
 * which is why a refused element still takes up its place.
 */
#include "items/item_catalogue.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/services/json_entry.hpp"
#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"
#include "engine/text/rich_text.hpp"
#include "items/equipment.hpp"
#include "items/treasure_chest.hpp"
#include "items/xuan_jing.hpp"

namespace q::items {

using nlohmann::json;

// The case numbers are the positions of the alternatives in the variant of CatalogueEntry, so
// reordering or inserting alternatives there means changing them here. Index 0, the monostate of a
// refused entry, falls to the default.
ItemKind CatalogueEntry::kind() const {
  switch (item.index()) {
    case 1:
      return ItemKind::Equipment;
    case 2:
      return ItemKind::XuanJing;
    case 3:
      return ItemKind::Chest;
    default:
      return ItemKind::None;
  }
}

// Returns a reference, so the empty name of a refused entry has to be a static object that
// outlives the call.
const std::string& CatalogueEntry::name() const {
  static const std::string none;
  if (auto* e = std::get_if<EquipmentEntry>(&item)) return e->equipmentName;
  if (auto* x = std::get_if<XuanJingEntry>(&item)) return x->xuanJingName;
  if (auto* c = std::get_if<ChestEntry>(&item)) return c->chestName;
  return none;
}

// The length test demands at least one character between "<color=" and ">", so "<color=>" is
// refused before anything is cut out. For <color="red"> the value is first "red" with its quotes,
// then the bare word red, which goes to ParseColor. An opening quote without the same quote at the
// end is refused.
bool IsColorTag(std::string_view tag) {
  constexpr std::string_view kOpen = "<color=";
  if (tag.size() <= kOpen.size() + 1 || tag.substr(0, kOpen.size()) != kOpen || tag.back() != '>')
    return false;
  std::string_view value = tag.substr(kOpen.size(), tag.size() - kOpen.size() - 1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
    if (value.back() != value.front()) return false;
    value = value.substr(1, value.size() - 2);
  }
  return text::ParseColor(value).has_value();
}

namespace {

// Reads one entry, noting every problem with the entry's number and name in front.
class EntryReader : public JsonEntryReader {
 public:
  // The second argument becomes the front of each message, for example "items/catalogue.json: item
  // 4".
  EntryReader(const json& j, int index, std::vector<std::string>& errors)
      : JsonEntryReader(j, std::string(ItemCatalogue::kPath) + ": item " + std::to_string(index),
                        errors) {}

  // Gives an empty string both for a failure and for an optional key that is absent; only the
  // failure is noted, so callers can't tell the two apart by the result.
  std::string Text(const char* key, bool required = true) {
    auto it = j_.find(key);
    if (it == j_.end()) {
      if (required) Fail(std::string("missing \"") + key + "\"");
      return {};
    }
    if (!it->is_string()) {
      Fail(std::string("\"") + key + "\" is not a text");
      return {};
    }
    return it->get<std::string>();
  }

  std::string Name() {
    std::string name = Text("name");
    // The ok() test keeps a missing name from being reported a second time as an empty one.
    if (ok() && name.empty()) Fail("empty \"name\"");
    // Names go into feed lines and windows inside colour tags.
    if (name.find('<') != std::string::npos) Fail("mark-up in \"name\"");
    return name;
  }

  std::string Color() {
    std::string tag = Text("color");
    // Text has already noted a missing or non-text colour, so the tag is checked only when there
    // really is a string to check.
    if (j_.contains("color") && j_["color"].is_string() && !IsColorTag(tag))
      Fail("bad colour tag \"" + tag + "\" (expected <color=#RRGGBB> or <color=name>)");
    return tag;
  }

  // A 32-bit integer no smaller than `min`; `fallback` when optional and missing.
  int Int(const json& obj, const char* key, long long min, std::optional<int> fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) {
      if (!fallback) Fail(std::string("missing \"") + key + "\"");
      return fallback.value_or(0);
    }
    const std::optional<long long> whole = WholeNumber(*it, std::string("\"") + key + "\"");
    if (!whole) return 0;
    const long long v = *whole;
    // The range is tested while the value is still a long long, so the cast at the end cannot
    // change it.
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
      Fail(std::string("\"") + key + "\" is outside the 32-bit range");
      return 0;
    }
    // With a minimum of 1, a value of 0 is reported as "too small" and -2 as "negative"; both give
    // 0.
    if (v < min) {
      Fail(std::string("\"") + key + "\" is " + (v < 0 ? "negative" : "too small") + " (" +
           std::to_string(v) + "; at least " + std::to_string(min) + ")");
      return 0;
    }
    return static_cast<int>(v);
  }
  int Int(const char* key, long long min, std::optional<int> fallback = std::nullopt) {
    return Int(j_, key, min, fallback);
  }

  // The key must exist in `obj`, because operator[] on a const json object does not allow a
  // missing one. Stats meets this by passing keys it is just iterating over.
  float Float(const json& obj, const char* key) {
    const json& v = obj[key];
    if (!v.is_number()) {
      Fail(std::string("\"") + key + "\" is not a number");
      return 0;
    }
    double d = v.get<double>();
    // A double can hold values a float cannot: 1e39 is finite but above the float maximum of about
    // 3.4e38, so it is refused before the cast.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) {
      Fail(std::string("\"") + key + "\" is not a finite 32-bit float");
      return 0;
    }
    return static_cast<float>(d);
  }

  // Accepts a part by name or by number 0 to 7. After a failure it returns Helmets merely to have
  // a value; the noted problem keeps the entry from being stored.
  EquipmentPart Part() {
    auto it = j_.find("part");
    if (it == j_.end()) {
      Fail("missing \"part\"");
      return EquipmentPart::Helmets;
    }
    std::optional<EquipmentPart> part;
    if (it->is_string()) {
      part = EquipmentPartFromName(it->get<std::string>());
      if (!part) Fail("unknown part \"" + it->get<std::string>() + "\"");
    } else if (it->is_number_integer()) {
      // Anything beyond the last part reads as 8, which is refused like any other.
      long long v =
          it->is_number_unsigned() && it->get<unsigned long long>() > 8 ? 8 : it->get<long long>();
      part = EquipmentPartFromValue(v);
      if (!part) Fail("part " + it->dump() + " is outside 0..7");
    } else {
      Fail("unknown part " + it->dump());
    }
    return part.value_or(EquipmentPart::Helmets);
  }

  EquipmentEntry Equipment() {
    OnlyKeys({"id", "kind", "icon", "name", "part", "level", "type", "occupation", "maxDurability",
              "curDurability", "stats", "boughtPrice", "soldMoney", "color", "description"});
    EquipmentEntry e;
    e.equipmentName = Name();
    e.equipmentPart = Part();
    e.level = Int("level", 0);
    e.type = Text("type");
    // The occupation is required for weapons only, so the part has to be read before this line.
    e.occupation = Text("occupation", e.equipmentPart == EquipmentPart::Weapons);
    e.maxDurability = Int("maxDurability", 0);
    // A missing current durability means full: with maxDurability 100 and no curDurability, both
    // become 100.
    e.curDurability = Int("curDurability", 0, e.maxDurability);
    if (e.curDurability > e.maxDurability) Fail("\"curDurability\" is above \"maxDurability\"");
    Stats(e);
    e.boughtPrice = Int("boughtPrice", 0);
    e.soldMoney = Int("soldMoney", 0);
    e.color = Color();
    e.description = Text("description");
    return e;
  }

  XuanJingEntry XuanJing() {
    OnlyKeys({"id", "kind", "icon", "name", "level", "held", "boughtPrice", "soldMoney", "color",
              "description"});
    XuanJingEntry x;
    x.xuanJingName = Name();
    x.xuanJingLevel = Int("level", 1);
    x.xuanJingHeld = Int("held", 1, 1);
    x.boughtPrice = Int("boughtPrice", 0);
    x.soldMoney = Int("soldMoney", 0);
    x.color = Color();
    x.description = Text("description");
    return x;
  }

  ChestEntry Chest() {
    OnlyKeys({"id", "kind", "icon", "name", "held", "color", "description"});
    ChestEntry c;
    c.chestName = Name();
    c.chestHeld = Int("held", 1, 1);
    c.color = Color();
    c.description = Text("description");
    return c;
  }

 private:
  // The whole object and each stat in it are optional; what is not listed keeps the 0 it has in
  // EquipmentEntry. An unknown stat name refuses the entry, so a misspelt key cannot pass as a
  // silent 0.
  void Stats(EquipmentEntry& e) {
    auto it = j_.find("stats");
    if (it == j_.end()) return;
    if (!it->is_object()) {
      Fail("\"stats\" is not an object");
      return;
    }
    // Maps each JSON key to the field it fills. The pointers lead into `e`, so the tables are
    // built anew for each entry.
    const std::map<std::string_view, int*> ints = {
        {"agile", &e.agile},   {"power", &e.power},
        {"wise", &e.wise},     {"damage", &e.damage},
        {"health", &e.health}, {"magic", &e.magic},
        {"armor", &e.armor},   {"resisitance", &e.resisitance}};
    const std::map<std::string_view, float*> floats = {
        {"evation", &e.evation}, {"hitRate", &e.hitRate}, {"critical", &e.critical}};
    for (auto& [key, value] : it->items()) {
      // The minimum is the lowest 32-bit value, so a stat may be negative, unlike levels and
      // prices.
      if (auto i = ints.find(key); i != ints.end())
        *i->second = Int(*it, key.c_str(), std::numeric_limits<std::int32_t>::min(), 0);
      else if (auto f = floats.find(key); f != floats.end())
        *f->second = Float(*it, key.c_str());
      else
        Fail("unknown stat \"" + key + "\"");
    }
  }
};

}  // namespace

ItemCatalogue ItemCatalogue::Parse(std::string_view text, std::vector<std::string>& errors) {
  ItemCatalogue catalogue;
  const std::string where(kPath);
  // With exceptions switched off, malformed text comes back as a discarded value, which the next
  // line tests.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    errors.push_back(where + ": not a JSON object");
    return catalogue;
  }
  // An unknown top-level key is noted but does not stop the reading of the items.
  for (auto& [key, value] : root.items())
    if (key != "items") errors.push_back(where + ": unknown key \"" + key + "\"");
  auto items = root.find("items");
  if (items == root.end() || !items->is_array()) {
    errors.push_back(where + ": no \"items\" list");
    return catalogue;
  }

  std::set<int> stoneLevels;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const json& j = (*items)[i];
    const int index = static_cast<int>(i);
    // The place is taken before any check, so each `continue` below leaves an empty entry behind
    // and later ids do not shift.
    CatalogueEntry& entry = catalogue.entries_.emplace_back();
    if (!j.is_object()) {
      errors.push_back(where + ": item " + std::to_string(index) + " is not an object");
      continue;
    }
    EntryReader r(j, index, errors);
    // The id restates the place, so that moving an entry is caught here and not in a save file.
    if (auto id = j.find("id"); id == j.end() || !id->is_number_integer())
      r.Fail("missing \"id\"");
    else if (id->get<long long>() != index)
      r.Fail("says id " + id->dump() + " but stands at " + std::to_string(index) +
             " (ids are places in the list: append new items at the end)");
    std::string icon = r.Text("icon");
    if (j.contains("icon") && icon.empty()) r.Fail("empty \"icon\"");

    std::string kind = r.Text("kind");
    // Read into a local first, so a half-read item never reaches the catalogue.
    decltype(entry.item) item;
    if (kind == "equipment") {
      item = r.Equipment();
    } else if (kind == "xuanjing") {
      XuanJingEntry x = r.XuanJing();
      // Stones of one level stack into one kind: two templates of a level would merge.
      if (r.ok() && !stoneLevels.insert(x.xuanJingLevel).second)
        r.Fail("a second stone of level " + std::to_string(x.xuanJingLevel));
      item = std::move(x);
    } else if (kind == "chest") {
      item = r.Chest();
    } else if (j.contains("kind")) {
      r.Fail("unknown kind \"" + kind + "\" (equipment, xuanjing or chest)");
    }
    if (!r.ok()) continue;
    entry.icon = std::move(icon);
    entry.item = std::move(item);
  }
  return catalogue;
}

// A missing content file gives an empty catalogue and one logged error; nothing is thrown here for
// it.
ItemCatalogue ItemCatalogue::Load() {
  std::vector<std::string> errors;
  ItemCatalogue catalogue;
  if (auto text = Storage::LoadTextAsset(kPath))
    catalogue = Parse(*text, errors);
  else
    errors.push_back("content file missing: " + std::string(kPath));
  for (const auto& e : errors) Log::Error(e);
  return catalogue;
}

// The pointer leads into this catalogue's own list, so it must not be used after the catalogue is
// gone.
const CatalogueEntry* ItemCatalogue::At(int id) const {
  if (id < 0 || id >= size()) return nullptr;
  return &entries_[static_cast<std::size_t>(id)];
}

ItemKind ItemCatalogue::KindOf(int id) const {
  const CatalogueEntry* e = At(id);
  return e ? e->kind() : ItemKind::None;
}

std::optional<EquipmentPart> ItemCatalogue::PartOf(int id) const {
  if (const EquipmentEntry* e = EquipmentAt(id)) return e->equipmentPart;
  return std::nullopt;
}

// Null covers three cases alike: an id outside the list, a refused entry and an entry of another
// kind. The two lookups below follow the same pattern.
const EquipmentEntry* ItemCatalogue::EquipmentAt(int id) const {
  const CatalogueEntry* e = At(id);
  return e ? std::get_if<EquipmentEntry>(&e->item) : nullptr;
}
const XuanJingEntry* ItemCatalogue::XuanJingAt(int id) const {
  const CatalogueEntry* e = At(id);
  return e ? std::get_if<XuanJingEntry>(&e->item) : nullptr;
}
const ChestEntry* ItemCatalogue::ChestAt(int id) const {
  const CatalogueEntry* e = At(id);
  return e ? std::get_if<ChestEntry>(&e->item) : nullptr;
}

// The id is passed in because an entry does not store its own. Enhancement is not an authored
// value and is set to 0, so filling a component that was already enhanced discards its level.
void Fill(Equipment& item, const EquipmentEntry& e, int saveID) {
  item.saveID = saveID;
  item.equipmentName = e.equipmentName;
  item.level = e.level;
  item.enhancement = 0;
  item.type = e.type;
  item.occupation = e.occupation;
  item.maxDurability = e.maxDurability;
  item.curDurability = e.curDurability;
  item.agile = e.agile;
  item.power = e.power;
  item.wise = e.wise;
  item.damage = e.damage;
  item.health = e.health;
  item.magic = e.magic;
  item.armor = e.armor;
  item.evation = e.evation;
  item.hitRate = e.hitRate;
  item.critical = e.critical;
  item.resisitance = e.resisitance;
  item.boughtPrice = e.boughtPrice;
  item.soldMoney = e.soldMoney;
  item.equipmentPart = e.equipmentPart;
  item.color = e.color;
  item.description = e.description;
}

void Fill(XuanJing& item, const XuanJingEntry& x, int saveID) {
  item.saveID = saveID;
  item.xuanJingName = x.xuanJingName;
  item.xuanJingLevel = x.xuanJingLevel;
  item.xuanJingHeld = x.xuanJingHeld;
  item.boughtPrice = x.boughtPrice;
  item.soldMoney = x.soldMoney;
  item.color = x.color;
  item.description = x.description;
}

// Takes no id, unlike the other two, and leaves the component's remaining fields untouched.
void Fill(TreasureChest& item, const ChestEntry& c) {
  item.chestName = c.chestName;
  item.chestHeld = c.chestHeld;
  item.color = c.color;
  item.description = c.description;
}

}  // namespace q::items
