// Levelled diagnostic lines on stderr, shared by every thread of the server.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quendrith::server {

enum class LogLevel { error = 0, warn = 1, info = 2, debug = 3 };

std::optional<LogLevel> parse_log_level(std::string_view text);
void set_log_level(LogLevel level);
bool log_enabled(LogLevel level);

// Writes one line if `level` is enabled. Callers pass outside text through printable().
void log_line(LogLevel level, std::string_view text);

inline void log_error(std::string_view text) {
  log_line(LogLevel::error, text);
}
inline void log_warn(std::string_view text) {
  log_line(LogLevel::warn, text);
}
inline void log_info(std::string_view text) {
  log_line(LogLevel::info, text);
}
inline void log_debug(std::string_view text) {
  log_line(LogLevel::debug, text);
}

// Outside text made safe for a log line: control bytes become \xNN escapes and the text is cut
// to `limit` bytes, so a client cannot forge lines or flood the log.
std::string printable(std::string_view text, std::size_t limit = 64);

}  // namespace quendrith::server
