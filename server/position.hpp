// How the relay packs its records into datagrams. The formats of reports and records are
// shared with the client: protocol/position.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quendrith::server {

// One receiver's datagrams laid end to end, every one `segment` bytes long but the last, which
// may be shorter: the form the kernel cuts into datagrams itself (UDP segmentation offload).
struct PackedRecords {
  std::string payload;
  std::size_t segment = 0;

  std::size_t count() const { return segment == 0 ? 0 : (payload.size() + segment - 1) / segment; }
  std::string_view datagram(std::size_t i) const;
};

// Packs whole records into as few datagrams as the greedy order allows, none longer than
// `limit` bytes unless a single record is longer on its own. Every datagram but the last is
// filled up to the longest with line feeds, which readers skip as empty lines.
PackedRecords pack_records(const std::vector<std::string_view>& records, std::size_t limit);

}  // namespace quendrith::server
