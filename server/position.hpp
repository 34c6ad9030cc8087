// How the relay packs its records into datagrams. The formats of reports and records are
// shared with the client: protocol/position.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quendrith::server {

// Packs whole records into as few datagrams as the greedy order allows, none longer than
// `limit` bytes unless a single record is longer on its own.
std::vector<std::string> group_records(const std::vector<std::string>& records, std::size_t limit);

}  // namespace quendrith::server
