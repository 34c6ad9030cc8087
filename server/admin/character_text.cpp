/*
 * Turns what the operator store returns into text for the console: one account's character record,
 * or a table of its trades. character_text checks the record against the layout first; one that
 * fails is shown with the reason and its stored JSON, one that passes becomes lines built by the
 * helpers here. Some figures then come from the checked record, others from parsing the same JSON
 * again. The functions only read their arguments and build strings, sharing no state. The
 * formatted character and the trades table end without a newline.
 */
#include "admin/character_text.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "admin/duration.hpp"
#include "characters/record_rules.hpp"
#include "log.hpp"

namespace quendrith::server {
namespace {

// The client's money rule: 100 copper make a silver, 100 silver a gold.
constexpr std::int64_t kCopperPerSilver = 100;
constexpr std::int64_t kCopperPerGold = 100 * kCopperPerSilver;

std::string who(const OperatorStore::Account& account) {
  return account.account + " (id " + std::to_string(account.id) + ", " +
         (account.nickname.empty() ? std::string("no nickname") : "nickname " + account.nickname) +
         ")";
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One item line: where it lies, what it is, and its enhancement or the stones in its stack.
std::string item_line(const std::string& where, const RecordItem& item, bool stack,
                      const CharacterLayout& layout) {
  std::string line = "  " + where;
  // The label is padded to 12 bytes so that the items line up: "  slot 3" has 8 and gets four
  // spaces. A label that already fills the column still gets one, since its size plus one is then
  // the larger value.
  line.resize(std::max<std::size_t>(line.size() + 1, 12), ' ');
  line += item_text(item.id, layout);
  // In a stack the value is shown even when it is 0 or 1; elsewhere a value of 0 is left out.
  if (stack) {
    line += " x" + std::to_string(item.value);
  } else if (item.value > 0) {
    line += " +" + std::to_string(item.value);
  }
  return line + "\n";
}

std::string group_text(const char* title, const std::vector<RecordItem>& items, int slots,
                       bool stack, const CharacterLayout& layout) {
  std::string text = std::string(title) + ": " + std::to_string(items.size()) + " of " +
                     std::to_string(slots) + " slots used\n";
  // Items are shown by slot number, whatever their order in the record; the sort works on a copy
  // because the caller's list is const.
  std::vector<RecordItem> sorted = items;
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.slot < b.slot; });
  for (const auto& item : sorted) {
    text += item_line("slot " + std::to_string(item.slot), item, stack, layout);
  }
  return text;
}

}  // namespace

std::string item_text(int id, const CharacterLayout& layout) {
  const CatalogueItem* item = layout.item(id);
  return item && !item->name.empty() ? std::to_string(id) + " " + item->name : std::to_string(id);
}

std::string items_text(const std::vector<int>& ids, const CharacterLayout& layout) {
  if (ids.empty()) return "-";
  std::string text;
  for (const int id : ids) {
    // The text is empty only before the first item, since item_text returns at least the id; that
    // makes it the test for the comma.
    if (!text.empty()) text += ", ";
    text += item_text(id, layout);
  }
  return text;
}

std::string money_text(std::int64_t copper) {
  // For 123456 copper, 123456 / 10000 is 12 gold, the remaining 3456 / 100 is 34 silver, and
  // 123456 % 100 leaves 56 copper.
  return std::to_string(copper / kCopperPerGold) + " gold " +
         std::to_string(copper % kCopperPerGold / kCopperPerSilver) + " silver " +
         std::to_string(copper % kCopperPerSilver) + " copper";
}

std::string character_text(const OperatorStore::Account& account,
                           const OperatorStore::Character& character,
                           const CharacterLayout& layout) {
  std::string text = who(account) + ": character version " + std::to_string(character.version) +
                     ", stored " + format_utc(character.stored_at) + "\n";
  // The reads further down rely on this check: json is const there, and operator[] on a const
  // object must not be given a key that is missing.
  const RecordCheck check = check_record(character.record, layout);
  if (!check.record) {
    return text + "the record does not pass the server's checks now (" + check.why +
           "); as stored:\n" + character.record;
  }
  const CharacterRecord& record = *check.record;
  // Passed the checks: every key is there with its type.
  const auto json = nlohmann::json::parse(character.record);
  // The name is the player's own text: no control bytes reach the operator's terminal.
  text += "name " + printable(json["playerName"].get<std::string>(), 200) + ", level " +
          std::to_string(record.level) + ", experience " + std::to_string(record.exp) + " of " +
          std::to_string(json["levelUpExp"].get<std::int64_t>()) + ", health " +
          std::to_string(json["currentHP"].get<std::int64_t>()) + "\n";
  text += "money " + money_text(record.money) + " (" + std::to_string(record.money) + " copper)\n";
  text += group_text("bag", record.bag, layout.bag_slots, false, layout);
  text += group_text("stones", record.stones, layout.stone_slots, true, layout);
  text += "equipped: " + std::to_string(record.equipped.size()) + " of " +
          std::to_string(CharacterLayout::kEquipmentSlots) + " parts worn\n";
  std::vector<RecordItem> worn = record.equipped;
  std::sort(worn.begin(), worn.end(), [](const auto& a, const auto& b) { return a.slot < b.slot; });
  for (const auto& item : worn) {
    text += item_line(std::string(equipment_part_name(item.slot)), item, false, layout);
  }
  // The lines above end with a newline and the last one is taken off here. This holds with nothing
  // worn too, as the equipped line then comes last.
  text.pop_back();
  return text;
}

std::string trades_text(const OperatorStore::Account& account, const OperatorStore::TradeLog& log,
                        const CharacterLayout& layout) {
  if (log.total == 0) return who(account) + " has no trades";
  std::string text = "ID\tTIME\tPARTNER\tGAVE\tRECEIVED\tSTATE\n";
  for (const auto& t : log.trades) {
    const std::string partner =
        t.partner_nickname + (t.partner_account.empty() ? "" : " (" + t.partner_account + ")");
    text += std::to_string(t.id) + "\t" + format_utc(t.committed_at) + "\t" + partner + "\t" +
            items_text(t.gave, layout) + "\t" + items_text(t.received, layout) + "\t" +
            (t.acknowledged ? "acknowledged" : "still owed to its client") + "\n";
  }
  // The closing line gets no newline, because ConsoleCommands::run logs what follows the last one,
  // for example "trades of bob (id 4, no nickname): 20 of 57 trades, newest first".
  return text + "trades of " + who(account) + ": " + std::to_string(log.trades.size()) + " of " +
         plural(static_cast<std::size_t>(log.total), "trade", "trades") + ", newest first";
}

}  // namespace quendrith::server
