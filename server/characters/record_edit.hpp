// The commit's change to a stored record: the items a player gave leave it and those it
// received come in, everything else of the text staying byte for byte as the client wrote it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "record_rules.hpp"

namespace quendrith::server {

struct Exchanged {
  std::string text;
  CharacterRecord record;
  std::vector<int> left_out;  // received ids that found no free bag slot
};

// `text` is a record that passed check_record as `record`. Each given id leaves the bag (the
// copy with the lowest enhancement, the highest slot among equals), or the equipment slots if
// the bag has none; a given id the record does not hold is skipped. Each received id goes
// into the lowest free bag slot, unenhanced, as the client places it.
Exchanged exchange_items(std::string_view text, const CharacterRecord& record,
                         const std::vector<int>& given, const std::vector<int>& received,
                         int bag_slots);

}  // namespace quendrith::server
