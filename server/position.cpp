/*
 * Fills datagrams in record order: with a limit of 1200, records of 700, 500 and 40 bytes give
 * datagrams of 1200 and 40.
 */
#include "position.hpp"

namespace quendrith::server {

std::vector<std::string> group_records(const std::vector<std::string>& records, std::size_t limit) {
  std::vector<std::string> datagrams;
  for (const auto& record : records) {
    if (datagrams.empty() || datagrams.back().size() + record.size() > limit) {
      datagrams.emplace_back();
      datagrams.back().reserve(limit);
    }
    datagrams.back() += record;
  }
  return datagrams;
}

}  // namespace quendrith::server
