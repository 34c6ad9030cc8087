// Levelled diagnostic lines on stderr, shared by every thread of the server: plain text by
// default, or one JSON object a line for log collectors.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quendrith::server {

enum class LogLevel { error = 0, warn = 1, info = 2, debug = 3 };
enum class LogFormat { text, json };

std::optional<LogLevel> parse_log_level(std::string_view text);
std::optional<LogFormat> parse_log_format(std::string_view text);
void set_log_level(LogLevel level);
void set_log_format(LogFormat format);
bool log_enabled(LogLevel level);

// A named value of an event; in JSON a number stays a number.
struct LogField {
  std::string key;
  std::variant<std::string, std::int64_t> value;
};

// Writes one line if `level` is enabled. Callers pass outside text through printable().
// Text: the time, the level and `message`, as ever. JSON: {"time", "level", "event", "fields"}
// with the message among the fields.
void log_event(LogLevel level, std::string_view event, std::string_view message,
               std::initializer_list<LogField> fields = {});

// A line that is no particular event ("log" in JSON).
inline void log_line(LogLevel level, std::string_view text) {
  log_event(level, "log", text);
}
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
