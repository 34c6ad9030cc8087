/*
 * Checks one JSON entry and collects its faults: each check goes through Fail, which appends a
 * line prefixed with where_ and clears ok_ without stopping, so one pass can report several.
 */
#include "engine/services/json_entry.hpp"

#include <limits>

namespace q {

JsonEntryReader::JsonEntryReader(const nlohmann::json& entry, std::string where,
                                 std::vector<std::string>& errors)
    : j_(entry), where_(std::move(where)), errors_(errors) {
  // A name that is not a string is skipped, since get<std::string>() would throw on it.
  if (auto it = entry.find("name"); it != entry.end() && it->is_string())
    where_ += " (" + it->get<std::string>() + ")";
}

void JsonEntryReader::Fail(const std::string& what) {
  ok_ = false;
  errors_.push_back(where_ + ": " + what);
}

void JsonEntryReader::OnlyKeys(std::initializer_list<std::string_view> known) {
  for (auto& [key, value] : j_.items()) {
    bool found = false;
    for (auto k : known) found = found || k == key;
    if (!found) Fail("unknown key \"" + key + "\"");
  }
}

std::optional<long long> JsonEntryReader::WholeNumber(const nlohmann::json& v,
                                                      const std::string& what) {
  if (!v.is_number_integer()) {
    Fail(what + " is not a whole number");
    return std::nullopt;
  }
  // Only a value held as unsigned can pass the signed maximum: 9223372036854775808 returns
  // 9223372036854775807 rather than a negative.
  if (!v.is_number_unsigned()) return v.get<long long>();
  const auto u = v.get<unsigned long long>();
  constexpr auto kMax = std::numeric_limits<long long>::max();
  return u > static_cast<unsigned long long>(kMax) ? kMax : static_cast<long long>(u);
}

}  // namespace q
