// The checks a save record passes before the server stores it, and what the server keeps of
// one: the level and experience, the money and every item with its slot.
//
// A record is the JSON text the client writes into its save file: one object with exactly the
// record's keys, each once, of their types (32-bit integers, {x, y, z} of finite numbers, lists
// of integers, texts). On top of what the client's loader mends by itself, the server refuses
// a record with an item id outside the catalogue or of the wrong kind (an equipped item in
// another part's slot among them), a slot outside its list or taken twice, a stack of no stones,
// an enhancement outside 0..100, money outside 0..2^31-1 copper and a level outside 1..70.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "character_layout.hpp"

namespace quendrith::server {

// The save file keeps money as one signed 32-bit copper total.
inline constexpr std::int64_t kMaxRecordMoney = 2147483647;

struct RecordItem {
  int id = 0;
  int slot = 0;
  int value = 0;       // equipment: the enhancement; stones and chests: how many in the stack
  bool chest = false;  // a stack of chests in the bag: kept, never traded
  bool operator==(const RecordItem&) const = default;
};

struct CharacterRecord {
  std::int32_t level = 0;
  std::int32_t exp = 0;
  std::int32_t money = 0;
  std::vector<RecordItem> bag;       // equipment and chest stacks in the bag, in record order
  std::vector<RecordItem> stones;    // stone stacks
  std::vector<RecordItem> equipped;  // slot = equipment part

  // Equipment of catalogue id `id` the character owns, in the bag or worn (chests are no
  // equipment, so never offered in a trade).
  int owns(int id) const;
};

// Why a record was refused: one per upload answer code (protocol/catalogue.hpp).
enum class Refusal { malformed, bad_item, bad_slot, bad_money, bad_level };

struct RecordCheck {
  std::optional<CharacterRecord> record;  // when the record passed
  Refusal refusal = Refusal::malformed;
  std::string why;  // for the log: which key or entry
};

RecordCheck check_record(std::string_view json, const CharacterLayout& layout);

}  // namespace quendrith::server
