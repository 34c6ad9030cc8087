/*
 * Lays records out as equally long datagrams in two passes that break at the same places: the
 * first measures the longest, the second copies and pads.
 */
#include "position.hpp"

#include <algorithm>

namespace quendrith::server {

std::string_view PackedRecords::datagram(std::size_t i) const {
  return std::string_view(payload).substr(i * segment, segment);
}

PackedRecords pack_records(const std::vector<std::string_view>& records, std::size_t limit) {
  // First the datagrams' sizes, so that all can be filled to the longest.
  std::size_t count = 0, held = 0, longest = 0;
  for (const auto record : records) {
    if (record.empty()) continue;
    if (count == 0 || held + record.size() > limit) {
      ++count;
      held = 0;
    }
    held += record.size();
    longest = std::max(longest, held);
  }
  PackedRecords packed;
  if (count == 0) return packed;
  packed.segment = longest;
  // Records of 500, 400 and 500 bytes under a limit of 1200 make datagrams of 900 and 500, so 900
  // * 1 + 500 = 1400 bytes are reserved.
  packed.payload.reserve(longest * (count - 1) + held);
  held = 0;
  for (const auto record : records) {
    if (record.empty()) continue;
    if (held > 0 && held + record.size() > limit) {
      packed.payload.append(packed.segment - held, '\n');
      held = 0;
    }
    packed.payload += record;
    held += record.size();
  }
  return packed;
}

}  // namespace quendrith::server
