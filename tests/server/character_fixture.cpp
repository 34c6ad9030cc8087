/*
 * Builds save-record and catalogue JSON by plain string concatenation and runs an upload through a
 * test client. Equal characters give byte-identical text, so a test can compare a rebuilt record
 * with a stored one by string equality. Nothing is escaped, so a quote or backslash in a name
 * would break the JSON.
 */
#include "character_fixture.hpp"

#include "protocol/catalogue.hpp"
#include "protocol/record_parts.hpp"

namespace quendrith::testkit {

namespace {

// The member pointer picks the field to print: ids 7 and 0 give [7,0], no items give [].
std::string list(const std::vector<SavedItem>& items, int SavedItem::*field) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += (i ? "," : "") + std::to_string(items[i].*field);
  }
  return out + "]";
}

// Index i in all three arrays belongs to the same item, so the vector's order is part of the
// record.
std::string group(const char* ids, const char* slots, const char* values,
                  const std::vector<SavedItem>& items) {
  return std::string("\"") + ids + "\":" + list(items, &SavedItem::id) + ",\"" + slots +
         "\":" + list(items, &SavedItem::slot) + ",\"" + values +
         "\":" + list(items, &SavedItem::value);
}

}  // namespace

std::string record_json(const TestCharacter& c) {
  return "{\"playerName\":\"" + c.name + "\",\"playerLevel\":" + std::to_string(c.level) +
         ",\"currentExp\":" + std::to_string(c.exp) +
         ",\"levelUpExp\":" + std::to_string(c.level * c.level * 10) +
         ",\"currentHP\":120,\"playerPosition\":{\"x\":-3.25,\"y\":12.5,\"z\":0},"
         "\"cameraMaxPosition\":{\"x\":40,\"y\":30,\"z\":0},"
         "\"cameraMinPosition\":{\"x\":-40,\"y\":-30,\"z\":0},\"money\":" +
         std::to_string(c.money) + "," +
         group("slotsSaveID", "slotsID", "slotsEnhanceLevel", c.bag) + "," +
         group("xuanJingSlotsSaveID", "xuanJingSlotsID", "xuanJingHeld", c.stones) + "," +
         group("equipmentSlotsSaveID", "equipmentSlotsID", "equipmentEnhanceLevel", c.worn) +
         ",\"gotChestTime\":\"\",\"enterDungeonTime\":\"2026/05/01 10:20:30\","
         "\"remainingDungeonTimes\":2}";
}

std::string catalogue_json(int equipment, int stones) {
  static const char* const parts[] = {"Helmets", "Trousers", "Clothes", "Boots",
                                      "Cloaks",  "Jewels",   "Belts",   "Weapons"};
  std::string out = "{\"items\": [";
  for (int i = 0; i < equipment + stones; ++i) {
    if (i) out += ", ";
    // Stones follow the equipment; with 10 equipment entries, indexes 8 and 9 wrap round to
    // Helmets and Trousers.
    out += i < equipment
               ? std::string("{\"kind\": \"equipment\", \"part\": \"") + parts[i % 8] + "\"}"
               : std::string("{\"kind\": \"xuanjing\"}");
  }
  return out + "]}";
}

std::string upload(GameClient& client, const std::string& json) {
  for (const auto& body : q::protocol::RecordParts(q::protocol::kCharacterUpload, json)) {
    client.send(body);
  }
  // Read once, after the last part is sent: a message still waiting on the client would be taken
  // for the answer.
  const auto answer = client.receive();
  if (!answer) return "no answer";
  const std::string prefix = "4\n0\n";
  if (answer->rfind(prefix, 0) != 0) return "unexpected: " + *answer;
  return answer->substr(prefix.size());
}

}  // namespace quendrith::testkit
