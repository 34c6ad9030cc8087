// Durations as the operator types them ("90s", "30m", "2h", "7d", "1w", combined as "1h30m"; a
// bare number is seconds) and times as the console shows them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendrith::server {

// Nullopt for anything else, for zero and for more than ten years.
std::optional<std::chrono::seconds> parse_duration(std::string_view text);
// The largest units first: 5400 s is "1h30m".
std::string format_duration(std::chrono::seconds duration);
// "2025-03-01 18:00:00 UTC".
std::string format_utc(std::int64_t unix_seconds);

}  // namespace quendrith::server
