#include "battle/monster_kinds.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <tuple>

#include "engine/services/json_entry.hpp"
#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"
#include "items/item_catalogue.hpp"

namespace q::battle {

using nlohmann::json;

namespace {

// Reads one kind, noting every problem with the kind's number and name in front.
class KindReader : public JsonEntryReader {
 public:
  // The number in the messages is the entry's position in the list, counted from 0, not its "id",
  // which may itself be missing or wrong.
  KindReader(const json& j, int index, std::vector<std::string>& errors)
      : JsonEntryReader(j, std::string(MonsterKinds::kPath) + ": kind " + std::to_string(index),
                        errors) {}

  // A missing, non-text or empty value gives an empty string. A text with mark-up is noted but
  // still returned; the noted problem is what keeps the kind out.
  std::string Text(const char* key) {
    auto it = j_.find(key);
    if (it == j_.end() || !it->is_string() || it->get<std::string>().empty()) {
      Fail(std::string("\"") + key + "\" is missing or not a text");
      return {};
    }
    std::string v = it->get<std::string>();
    // Names go into the battle window and feed lines, inside mark-up.
    if (v.find('<') != std::string::npos) Fail(std::string("mark-up in \"") + key + "\"");
    return v;
  }

  // Works in long long so that the range can be tested before narrowing: 3000000000 is reported as
  // too large instead of being cut to some other int.
  std::optional<int> IntOf(const json& v, const std::string& what, long long min) {
    const std::optional<long long> whole = WholeNumber(v, what);
    if (!whole) return std::nullopt;
    const long long n = *whole;
    if (n > std::numeric_limits<int>::max()) {
      Fail(what + " is too large");
      return std::nullopt;
    }
    if (n < min) {
      Fail(what + " is " + std::to_string(n) + " (at least " + std::to_string(min) + ")");
      return std::nullopt;
    }
    return static_cast<int>(n);
  }

  // A missing key is fine only with a fallback, which is returned without being tested against
  // `min`. A value that is present but bad never takes the fallback: it is noted and `min`
  // returned. With maxHP 20, leaving out "currentHP" gives 20, while a "currentHP" of 0 is a
  // problem and gives 1.
  int Int(const char* key, long long min, std::optional<int> fallback = std::nullopt) {
    auto it = j_.find(key);
    if (it == j_.end()) {
      if (!fallback) Fail(std::string("missing \"") + key + "\"");
      return fallback.value_or(min > 0 ? static_cast<int>(min) : 0);
    }
    return IntOf(*it, std::string("\"") + key + "\"", min).value_or(static_cast<int>(min));
  }

  // [low, high): a range with at least one value in it.
  std::pair<int, int> Range(const char* key) {
    auto it = j_.find(key);
    if (it == j_.end() || !it->is_array() || it->size() != 2) {
      Fail(std::string("\"") + key + "\" must be [lowest, above highest]");
      return {0, 1};
    }
    // Both ends are read before either is judged, so one pass can report both. For example [5, 8]
    // allows 5, 6 and 7, [5, 6] allows just 5, and [5, 5] is refused as empty.
    auto lo = IntOf((*it)[0], std::string("\"") + key + "\"[0]", 0);
    auto hi = IntOf((*it)[1], std::string("\"") + key + "\"[1]", 1);
    if (!lo || !hi) return {0, 1};
    if (*hi <= *lo) {
      Fail(std::string("\"") + key + "\" is empty (the upper end is excluded)");
      return {0, 1};
    }
    return {*lo, *hi};
  }

  float Speed() {
    auto it = j_.find("speed");
    // Leaving the speed out is no problem and gives the same value as MonsterKind's own default.
    if (it == j_.end()) return 0.02f;
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
        it->get<double>() > 1) {
      Fail("\"speed\" must be a number from 0 to 1 (units per frame)");
      return 0;
    }
    return static_cast<float>(it->get<double>());
  }

  // A bad id is skipped and the reading goes on, so each bad drop gets its own message, though a
  // single one already costs the whole kind. An empty list is accepted, and an id listed twice is
  // kept twice.
  std::vector<int> Drops(const items::ItemCatalogue& items) {
    std::vector<int> ids;
    auto it = j_.find("drops");
    if (it == j_.end() || !it->is_array()) {
      Fail("\"drops\" must be a list of item ids");
      return ids;
    }
    for (const json& v : *it) {
      auto id = IntOf(v, "drop " + v.dump(), 0);
      if (!id) continue;
      // A pickup carries an equipment or a stone; chests come from elsewhere.
      if (!items.IsEquipment(*id) && !items.IsXuanJing(*id)) {
        Fail("drop " + std::to_string(*id) + " is not an equipment or stone of the catalogue");
        continue;
      }
      ids.push_back(*id);
    }
    return ids;
  }
};

}  // namespace

// The result can hold good kinds while `errors` is not empty, so a caller has to look at both.
// Messages are appended; what the list already held stays.
MonsterKinds MonsterKinds::Parse(std::string_view text, const items::ItemCatalogue& items,
                                 std::vector<std::string>& errors) {
  MonsterKinds out;
  // The last argument turns exceptions off: malformed text comes back as a discarded value, which
  // the next test catches.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("kinds") ||
      !doc["kinds"].is_array()) {
    errors.push_back(std::string(kPath) + ": not an object with a list \"kinds\"");
    return out;
  }
  std::set<std::pair<std::string, std::string>> places;
  std::set<int> ids;
  int index = 0;
  for (const json& j : doc["kinds"]) {
    // Counted before the entry is looked at, so a skipped entry does not shift the numbers in
    // later messages.
    const int at = index++;
    if (!j.is_object()) {
      errors.push_back(std::string(kPath) + ": kind " + std::to_string(at) + " is not an object");
      continue;
    }
    KindReader r(j, at, errors);
    r.OnlyKeys({"id", "map", "figure", "name", "level", "maxHP", "currentHP", "damage",
                "experience", "money", "drops", "speed", "sheet", "battle", "face"});
    MonsterKind k;
    k.id = r.Int("id", 0);
    k.map = r.Text("map");
    k.figure = r.Text("figure");
    k.name = r.Text("name");
    k.level = r.Int("level", 1);
    k.maxHP = r.Int("maxHP", 1);
    // Has to follow maxHP, which is its fallback.
    k.currentHP = r.Int("currentHP", 1, k.maxHP);
    if (k.currentHP > k.maxHP) r.Fail("\"currentHP\" is above \"maxHP\"");
    // A hit of 0 or less would never end a battle, or heal.
    k.damage = r.Int("damage", 1);
    std::tie(k.minExperience, k.maxExperience) = r.Range("experience");
    std::tie(k.minMoney, k.maxMoney) = r.Range("money");
    k.drops = r.Drops(items);
    k.speed = r.Speed();
    k.sheet = r.Text("sheet");
    k.battle = r.Text("battle");
    k.face = r.Text("face");
    // Only a kind without problems so far claims its id, so a broken entry does not block a later
    // good one with the same id. The place is tested after that: a kind refused for its place has
    // already claimed its id.
    if (r.ok() && !ids.insert(k.id).second) r.Fail("id " + std::to_string(k.id) + " is taken");
    if (r.ok() && !places.insert({k.map, k.figure}).second)
      r.Fail("a second kind for the " + k.figure + " routes of " + k.map);
    // The move comes last because the messages above still read the kind's fields.
    if (r.ok()) out.kinds_.push_back(std::move(k));
  }
  return out;
}

// A missing file is logged and gives an empty set, for which the lookup returns null on every
// route.
MonsterKinds MonsterKinds::Load(const items::ItemCatalogue& items) {
  std::vector<std::string> errors;
  MonsterKinds kinds;
  if (auto text = Storage::LoadTextAsset(kPath)) {
    kinds = Parse(*text, items, errors);
  } else {
    errors.push_back(std::string(kPath) + " is missing");
  }
  for (const auto& e : errors) Log::Error(e);
  return kinds;
}

// Both names must match exactly, case included. Parse lets in one kind per map and figure, so the
// first match is the only one. The pointer leads into this object's own list and must not outlive
// it.
const MonsterKind* MonsterKinds::For(std::string_view map, std::string_view figure) const {
  for (const auto& k : kinds_)
    if (k.map == map && k.figure == figure) return &k;
  return nullptr;
}

}  // namespace q::battle
