/*
 * Turns a GameData record into JSON text and back. Writing builds no tree: small append helpers
 * add each field to one string. Reading parses the whole text into a tree, from which a Reader
 * copies the known keys into a fresh record, remembering the first value that does not fit. Each
 * key is spelled once in the writer and once in the reader, and the two must agree: a missing key
 * is no error, so a mismatch would quietly leave that field at its default.
 */
#include "save/save_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/text/utf.hpp"

namespace q::save {

namespace {

// ---------- writing ----------

void AppendInt(std::string& out, std::int64_t v) {
  // The longest 64-bit value, the minimum, takes 20 characters with its sign, so the conversion
  // cannot run out of room and `ec` needs no test.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero; `end` alone marks where the number stops.
  out.append(buf, end);
}

// A whole number comes out without a fraction, 3.0f as "3", and is then parsed as an integer. That
// is why ToFloat accepts integers as well as floats.
void AppendFloat(std::string& out, float v) {
  // NaN and infinities become plain 0 before the sign test, so a negative infinity is written "0",
  // not "-0.0".
  if (!std::isfinite(v)) v = 0;
  if (v == 0 && std::signbit(v)) {
    out += "-0.0";  // "-0" would read back as the integer 0
    return;
  }
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);  // shortest round-trip form
  out.append(buf, end);
}

// Appends the text in quotes with the escapes JSON demands. ASCII is handled byte by byte,
// everything from 0x80 up as whole code points.
void AppendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t pos = 0; pos < s.size();) {
    // Through a signed char, bytes from 0x80 up would be negative: they would miss the UTF-8
    // branch and pass for control characters.
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c >= 0x80) {
      // Written raw; a malformed sequence comes out as U+FFFD.
      text::AppendUtf8(out, text::NextCodePoint(s, pos));
      // NextCodePoint has moved `pos` past the sequence already; falling through to the increment
      // would skip a byte.
      continue;
    }
    ++pos;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// The key goes out unescaped, so it must hold no quote, backslash or control character. The comma
// belongs to the key that follows a value, hence `first` for the one right after the opening
// brace.
void AppendKey(std::string& out, const char* key, bool first = false) {
  if (!first) out.push_back(',');
  out.push_back('"');
  out += key;
  out += "\":";
}

void AppendVector(std::string& out, const Vec3& v) {
  out += "{\"x\":";
  AppendFloat(out, v.x);
  out += ",\"y\":";
  AppendFloat(out, v.y);
  out += ",\"z\":";
  AppendFloat(out, v.z);
  out.push_back('}');
}

// An empty list is written as [], which reads back as an empty list and not as a missing key.
void AppendList(std::string& out, const std::vector<std::int32_t>& list) {
  out.push_back('[');
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out.push_back(',');
    AppendInt(out, list[i]);
  }
  out.push_back(']');
}

// ---------- reading ----------

// Floats are parsed straight to 32 bits, so a written coordinate reads back bit for bit
// (through a double it could round twice).
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// Copies values out of one parsed object. It holds only a reference, so the parsed root must
// outlive it. A field whose value is refused keeps what it had, and reading goes on; the caller
// looks at `error` once at the end.
struct Reader {
  const Json& object;
  std::string error;

  // Null means the key is absent. A key whose value is JSON null is found, and then fails the type
  // test of its field.
  const Json* Find(const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }
  // Keeps the first message only, so the error names the earliest bad field in reading order, for
  // example: "money" is not a 32-bit integer.
  bool Fail(const char* key, const char* want) {
    if (error.empty()) error = std::string("\"") + key + "\" is not " + want;
    return false;
  }
  // The parser stores literals without a minus sign as unsigned and negative ones as signed, and
  // is_number_integer is true for both, so each kind has its own range test. 3000000000 is refused
  // as above 2147483647; 1.0 is refused because it is a float. `out` changes only on success.
  static bool ToInt32(const Json& j, std::int32_t& out) {
    if (j.is_number_integer() && !j.is_number_unsigned()) {
      const auto v = j.get<std::int64_t>();
      if (v < std::numeric_limits<std::int32_t>::min() ||
          v > std::numeric_limits<std::int32_t>::max())
        return false;
      out = static_cast<std::int32_t>(v);
      return true;
    }
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
      out = static_cast<std::int32_t>(v);
      return true;
    }
    return false;
  }
  // Unsigned is tested before integer because is_number_integer covers both. `out` is already
  // overwritten when a non-finite result is refused, so callers pass a scratch value.
  static bool ToFloat(const Json& j, float& out) {
    if (j.is_number_float()) {
      out = j.get<float>();
    } else if (j.is_number_unsigned()) {
      out = static_cast<float>(j.get<std::uint64_t>());
    } else if (j.is_number_integer()) {
      out = static_cast<float>(j.get<std::int64_t>());
    } else {
      return false;
    }
    return std::isfinite(out);
  }

  void Int(const char* key, std::int32_t& field) {
    if (const Json* j = Find(key); j && !ToInt32(*j, field)) Fail(key, "a 32-bit integer");
  }
  void Text(const char* key, std::string& field) {
    if (const Json* j = Find(key)) {
      if (j->is_string())
        field = j->get<std::string>();
      else
        Fail(key, "a text");
    }
  }
  void Vector(const char* key, Vec3& field) {
    const Json* j = Find(key);
    if (!j) return;
    if (!j->is_object()) {
      Fail(key, "an object with x, y and z");
      return;
    }
    // Works on a copy, so a bad y cannot leave a new x beside the old y and z. An absent axis
    // keeps the field's value: {"x":5} changes x alone.
    Vec3 v = field;
    for (auto [axis, value] : {std::pair{"x", &v.x}, std::pair{"y", &v.y}, std::pair{"z", &v.z}}) {
      auto it = j->find(axis);
      if (it != j->end() && !ToFloat(*it, *value)) {
        Fail(key, "an object of finite 32-bit numbers");
        return;
      }
    }
    field = v;
  }
  void List(const char* key, std::vector<std::int32_t>& field) {
    const Json* j = Find(key);
    if (!j) return;
    if (!j->is_array()) {
      Fail(key, "a list of integers");
      return;
    }
    // Filled aside and moved in only when every entry has passed, so one bad entry leaves the
    // whole field as it was.
    std::vector<std::int32_t> list(j->size());
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!ToInt32((*j)[i], list[i])) {
        Fail(key, "a list of 32-bit integers");
        return;
      }
    field = std::move(list);
  }
};

}  // namespace

// Only the first key passes true; each later key brings its own comma, so a field can be added
// anywhere after it. List lengths are written as found, without checking that lists describing the
// same items match.
std::string WriteGameDataJson(const GameData& r) {
  std::string out;
  out.reserve(1024);
  out.push_back('{');
  AppendKey(out, "playerName", true);
  AppendString(out, r.playerName);
  AppendKey(out, "playerLevel");
  AppendInt(out, r.playerLevel);
  AppendKey(out, "currentExp");
  AppendInt(out, r.currentExp);
  AppendKey(out, "levelUpExp");
  AppendInt(out, r.levelUpExp);
  AppendKey(out, "currentHP");
  AppendInt(out, r.currentHP);
  AppendKey(out, "playerPosition");
  AppendVector(out, r.playerPosition);
  AppendKey(out, "cameraMaxPosition");
  AppendVector(out, r.cameraMaxPosition);
  AppendKey(out, "cameraMinPosition");
  AppendVector(out, r.cameraMinPosition);
  AppendKey(out, "money");
  AppendInt(out, r.money);
  AppendKey(out, "slotsSaveID");
  AppendList(out, r.slotsSaveID);
  AppendKey(out, "slotsID");
  AppendList(out, r.slotsID);
  AppendKey(out, "slotsEnhanceLevel");
  AppendList(out, r.slotsEnhanceLevel);
  AppendKey(out, "xuanJingSlotsSaveID");
  AppendList(out, r.xuanJingSlotsSaveID);
  AppendKey(out, "xuanJingSlotsID");
  AppendList(out, r.xuanJingSlotsID);
  AppendKey(out, "xuanJingHeld");
  AppendList(out, r.xuanJingHeld);
  AppendKey(out, "equipmentSlotsSaveID");
  AppendList(out, r.equipmentSlotsSaveID);
  AppendKey(out, "equipmentSlotsID");
  AppendList(out, r.equipmentSlotsID);
  AppendKey(out, "equipmentEnhanceLevel");
  AppendList(out, r.equipmentEnhanceLevel);
  AppendKey(out, "gotChestTime");
  AppendString(out, r.gotChestTime);
  AppendKey(out, "enterDungeonTime");
  AppendString(out, r.enterDungeonTime);
  AppendKey(out, "remainingDungeonTimes");
  AppendInt(out, r.remainingDungeonTimes);
  out.push_back('}');
  return out;
}

Decoded<GameData> ReadGameDataJson(std::string_view json) {
  using R = Decoded<GameData>;
  // With exceptions off, a syntax error yields a discarded value instead of a throw, and that has
  // to be tested before any other use of `root`.
  Json root = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) return R::Fail("the text is not valid JSON");
  if (!root.is_object()) return R::Fail("the text is not a JSON object");

  // Starts from the default record, so the text {} succeeds and gives exactly those defaults.
  GameData r;
  Reader in{root, {}};
  in.Text("playerName", r.playerName);
  in.Int("playerLevel", r.playerLevel);
  in.Int("currentExp", r.currentExp);
  in.Int("levelUpExp", r.levelUpExp);
  in.Int("currentHP", r.currentHP);
  in.Vector("playerPosition", r.playerPosition);
  in.Vector("cameraMaxPosition", r.cameraMaxPosition);
  in.Vector("cameraMinPosition", r.cameraMinPosition);
  in.Int("money", r.money);
  in.List("slotsSaveID", r.slotsSaveID);
  in.List("slotsID", r.slotsID);
  in.List("slotsEnhanceLevel", r.slotsEnhanceLevel);
  in.List("xuanJingSlotsSaveID", r.xuanJingSlotsSaveID);
  in.List("xuanJingSlotsID", r.xuanJingSlotsID);
  in.List("xuanJingHeld", r.xuanJingHeld);
  in.List("equipmentSlotsSaveID", r.equipmentSlotsSaveID);
  in.List("equipmentSlotsID", r.equipmentSlotsID);
  in.List("equipmentEnhanceLevel", r.equipmentEnhanceLevel);
  in.Text("gotChestTime", r.gotChestTime);
  in.Text("enterDungeonTime", r.enterDungeonTime);
  in.Int("remainingDungeonTimes", r.remainingDungeonTimes);
  // Fields read before or after the bad one are dropped with `r`; the caller gets the message
  // alone.
  if (!in.error.empty()) return R::Fail(in.error);
  return R::Ok(std::move(r));
}

}  // namespace q::save
