#include "item_count.hpp"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace quendrith::server {

std::variant<int, std::string> read_item_count(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open the item catalogue " + path;
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) return "the item catalogue " + path + " is not JSON";
  const auto items = json.is_object() ? json.find("items") : json.end();
  if (items == json.end() || !items->is_array()) {
    return "the item catalogue " + path + " has no \"items\" list";
  }
  // Every entry keeps its place, even one the client refuses: its id is its place.
  if (items->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return "the item catalogue " + path + " is too large";
  }
  return static_cast<int>(items->size());
}

}  // namespace quendrith::server
