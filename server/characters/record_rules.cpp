/*
 * Turns the JSON text of a save record into a CharacterRecord, or into a refusal that says why.
 * check_record parses the text once, tests its keys and their types, then the level and the money,
 * and then reads three groups of parallel lists through read_group. The order matters: the later
 * steps look keys up and convert numbers without testing them again, relying on has_type having
 * passed them. The first failure ends the check, so the caller gets a complete record or one
 * reason.
 */
#include "record_rules.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

namespace quendrith::server {

namespace {

using nlohmann::json;

// An integer must fit 32 signed bits, a whole number 64. The wider type lets money of 3000000000
// pass the type check and be refused as bad_money further on, not as malformed.
enum class Type { text, integer, whole, vector, list };

struct Key {
  const char* name;
  Type type;
};

// The record's keys, in the order the client writes them.
constexpr Key kKeys[] = {
    {"playerName", Type::text},
    {"playerLevel", Type::whole},
    {"currentExp", Type::integer},
    {"levelUpExp", Type::integer},
    {"currentHP", Type::integer},
    {"playerPosition", Type::vector},
    {"cameraMaxPosition", Type::vector},
    {"cameraMinPosition", Type::vector},
    {"money", Type::whole},
    {"slotsSaveID", Type::list},
    {"slotsID", Type::list},
    {"slotsEnhanceLevel", Type::list},
    {"xuanJingSlotsSaveID", Type::list},
    {"xuanJingSlotsID", Type::list},
    {"xuanJingHeld", Type::list},
    {"equipmentSlotsSaveID", Type::list},
    {"equipmentSlotsID", Type::list},
    {"equipmentEnhanceLevel", Type::list},
    {"gotChestTime", Type::text},
    {"enterDungeonTime", Type::text},
    {"remainingDungeonTimes", Type::integer},
};

// The JSON library parses a literal without a minus sign as unsigned. That case comes first
// because a value above the signed 64-bit range would wrap in the signed read below. 2147483647
// passes, 2147483648 does not, and 5.0 fails as a floating-point number.
bool is_int32(const json& v) {
  if (v.is_number_unsigned())
    return v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
  if (!v.is_number_integer()) return false;
  const auto n = v.get<std::int64_t>();
  return n >= std::numeric_limits<std::int32_t>::min() &&
         n <= std::numeric_limits<std::int32_t>::max();
}

// Integers and fractions both count, but the value must fit a float: 1e39 is a finite double and
// is still refused, as float ends near 3.4e38.
bool is_coordinate(const json& v) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
}

bool has_type(const json& v, Type type) {
  switch (type) {
    case Type::text:
      return v.is_string();
    case Type::integer:
      return is_int32(v);
    case Type::whole:
      // is_number_integer holds for signed and unsigned values alike; the upper bound on unsigned
      // ones keeps the later read as int64 from wrapping.
      return v.is_number_integer() &&
             (!v.is_number_unsigned() ||
              v.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int64_t>::max()});
    case Type::vector:
      // Three members, with x, y and z all found among them, leave no room for a fourth name.
      if (!v.is_object() || v.size() != 3) return false;
      for (const char* axis : {"x", "y", "z"}) {
        const auto it = v.find(axis);
        if (it == v.end() || !is_coordinate(*it)) return false;
      }
      return true;
    case Type::list:
      if (!v.is_array()) return false;
      for (const auto& entry : v) {
        if (!is_int32(entry)) return false;
      }
      return true;
  }
  return false;
}

// Leaves check.record empty, which is how a caller tells a refusal from a pass.
RecordCheck refuse(Refusal refusal, std::string why) {
  RecordCheck check;
  check.refusal = refusal;
  check.why = std::move(why);
  return check;
}

// Needs a list that has passed has_type as Type::list: the conversion to int does not check the
// range itself.
std::vector<int> ints(const json& list) {
  std::vector<int> out;
  for (const auto& v : list) out.push_back(v.get<int>());
  return out;
}

// Reads one group of three parallel lists into items; an empty string when it passed.
struct GroupRules {
  const char* name;
  ItemKind kind;
  // Valid slots run from 0 to slots - 1.
  int slots;
  bool by_part;         // the slot must be the item's equipment part
  bool stack;           // the value is a stone count (> 0), else an enhancement (0..100)
  bool chests = false;  // the bag: chest stacks too, the value their count (> 0)
};

// Entry i of the three lists together describes one item. Returns nullopt when the whole group
// passed; on a refusal `out` may already hold the entries before the bad one, so the caller must
// discard it.
std::optional<RecordCheck> read_group(const json& record, const char* ids_key,
                                      const char* slots_key, const char* values_key,
                                      const GroupRules& rules, const CharacterLayout& layout,
                                      std::vector<RecordItem>& out) {
  const auto ids = ints(record[ids_key]);
  const auto slots = ints(record[slots_key]);
  const auto values = ints(record[values_key]);
  const std::string group = rules.name;
  // The loop below runs over ids and uses the same index in the other two lists, so the lengths
  // must agree first. Three empty lists pass and give an empty group.
  if (ids.size() != slots.size() || ids.size() != values.size()) {
    return refuse(Refusal::malformed, group + ": lists of different lengths");
  }
  // One flag per slot: the same item id may appear in several entries, the same slot may not.
  std::vector<bool> taken(static_cast<std::size_t>(rules.slots));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string entry = group + " entry " + std::to_string(i);
    const CatalogueItem* item = layout.item(ids[i]);
    if (!item) {
      return refuse(Refusal::bad_item,
                    entry + ": item id " + std::to_string(ids[i]) + " is not in the catalogue");
    }
    // A chest is let through the kind test where the group allows it, and its value is then read
    // as a count instead of an enhancement.
    const bool chest = rules.chests && item->kind == ItemKind::chest;
    if (item->kind != rules.kind && !chest) {
      return refuse(Refusal::bad_item,
                    entry + ": item " + std::to_string(ids[i]) + " is of another kind");
    }
    // The range tests must stand before the lookup in `taken`, which has no bounds check of its
    // own.
    if (slots[i] < 0 || slots[i] >= rules.slots || taken[static_cast<std::size_t>(slots[i])]) {
      return refuse(Refusal::bad_slot, entry + ": slot " + std::to_string(slots[i]) +
                                           " is outside the list or taken twice");
    }
    taken[static_cast<std::size_t>(slots[i])] = true;
    if (rules.by_part && slots[i] != item->part) {
      return refuse(Refusal::bad_item,
                    entry + ": item " + std::to_string(ids[i]) + " is worn in another part's slot");
    }
    // In the bag a value of 0 is fine for equipment, being no enhancement, but not for a chest,
    // where it would be an empty stack.
    const bool counted = rules.stack || chest;
    const bool value_ok =
        counted ? values[i] > 0 : values[i] >= 0 && values[i] <= layout.kMaxEnhancement;
    if (!value_ok) {
      return refuse(Refusal::bad_slot, entry + (counted ? ": a stack of " : ": enhancement ") +
                                           std::to_string(values[i]));
    }
    out.push_back({ids[i], slots[i], values[i], chest});
  }
  return std::nullopt;
}

}  // namespace

// Copies count one by one: two in the bag and one worn give 3. Stone stacks are not searched.
int CharacterRecord::owns(int id) const {
  int count = 0;
  for (const auto* list : {&bag, &equipped}) {
    for (const auto& item : *list) count += item.id == id && !item.chest ? 1 : 0;
  }
  return count;
}

RecordCheck check_record(std::string_view text, const CharacterLayout& layout) {
  std::set<std::string, std::less<>> seen;
  bool repeated = false;
  // The parser keeps one value for a repeated key, so the finished object would not show the
  // repetition; the callback notes it while parsing. Depth 1 limits this to the record's own keys,
  // leaving out the x, y and z inside the vectors. Returning true keeps the parsed values.
  const json::parser_callback_t note_keys = [&](int depth, json::parse_event_t event,
                                                json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 &&
        !seen.insert(parsed.get<std::string>()).second) {
      repeated = true;
    }
    return true;
  };
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  const json record = json::parse(text.begin(), text.end(), note_keys, false);
  if (record.is_discarded() || !record.is_object()) {
    return refuse(Refusal::malformed, "not a JSON object");
  }
  if (repeated) return refuse(Refusal::malformed, "a key given twice");
  // An equal number of keys here, and each expected key found below, together mean that no unknown
  // key is present.
  if (record.size() != std::size(kKeys)) {
    return refuse(Refusal::malformed,
                  std::to_string(record.size()) + " keys, not " + std::to_string(std::size(kKeys)));
  }
  for (const Key& key : kKeys) {
    const auto it = record.find(key.name);
    if (it == record.end()) return refuse(Refusal::malformed, std::string("no ") + key.name);
    if (!has_type(*it, key.type)) {
      return refuse(Refusal::malformed, std::string(key.name) + " is not of its type");
    }
  }

  // Whole numbers, so that a level or a sum far out of range is named as what it is.
  const auto level = record["playerLevel"].get<std::int64_t>();
  const auto money = record["money"].get<std::int64_t>();
  if (level < 1 || level > layout.kMaxLevel) {
    return refuse(Refusal::bad_level, "level " + std::to_string(level));
  }
  if (money < 0 || money > kMaxRecordMoney) {
    return refuse(Refusal::bad_money, "money " + std::to_string(money));
  }
  CharacterRecord out;
  // The narrowing casts lose nothing, since both values have passed their range checks by now.
  out.level = static_cast<std::int32_t>(level);
  out.exp = record["currentExp"].get<std::int32_t>();
  out.money = static_cast<std::int32_t>(money);

  const GroupRules bag{"bag", ItemKind::equipment, layout.bag_slots, false, false, true};
  const GroupRules stones{"stone slots", ItemKind::stone, layout.stone_slots, false, true};
  const GroupRules worn{"equipment slots", ItemKind::equipment, layout.kEquipmentSlots, true,
                        false};
  // The lists go in as item ids, slots, values; swapping two key names would still pass the type
  // check.
  if (auto refused =
          read_group(record, "slotsSaveID", "slotsID", "slotsEnhanceLevel", bag, layout, out.bag)) {
    return *refused;
  }
  if (auto refused = read_group(record, "xuanJingSlotsSaveID", "xuanJingSlotsID", "xuanJingHeld",
                                stones, layout, out.stones)) {
    return *refused;
  }
  if (auto refused = read_group(record, "equipmentSlotsSaveID", "equipmentSlotsID",
                                "equipmentEnhanceLevel", worn, layout, out.equipped)) {
    return *refused;
  }
  RecordCheck check;
  check.record = std::move(out);
  return check;
}

}  // namespace quendrith::server
