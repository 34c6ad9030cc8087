/*
 * Filters, formats and writes the server's diagnostic lines to stderr. The level and format are
 * process-wide atomics, so they can change while other threads log. An event below the threshold
 * returns before any formatting; the rest get a UTC timestamp and go out as text or as one JSON
 * object. A mutex around each write and flush keeps lines from different threads from mixing.
 */
#include "log.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <nlohmann/json.hpp>

namespace quendrith::server {
namespace {

std::atomic<int> current_level{static_cast<int>(LogLevel::info)};
std::atomic<LogFormat> current_format{LogFormat::text};
std::mutex write_mutex;

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::error:
      return "error";
    case LogLevel::warn:
      return "warn";
    case LogLevel::info:
      return "info";
    case LogLevel::debug:
      return "debug";
  }
  return "?";
}

}  // namespace

// Matches against level_name(), so parsing and output share one spelling; case matters, and "Info"
// gives nullopt.
std::optional<LogLevel> parse_log_level(std::string_view text) {
  for (LogLevel level : {LogLevel::error, LogLevel::warn, LogLevel::info, LogLevel::debug}) {
    if (text == level_name(level)) return level;
  }
  return std::nullopt;
}

std::optional<LogFormat> parse_log_format(std::string_view text) {
  if (text == "text") return LogFormat::text;
  if (text == "json") return LogFormat::json;
  return std::nullopt;
}

void set_log_format(LogFormat format) {
  current_format.store(format);
}

void set_log_level(LogLevel level) {
  current_level.store(static_cast<int>(level));
}

bool log_enabled(LogLevel level) {
  // Lower values are more severe: with the level at warn (1), error (0) passes and info (2) does
  // not.
  return static_cast<int>(level) <= current_level.load();
}

void log_event(LogLevel level, std::string_view event, std::string_view message,
               std::initializer_list<LogField> fields) {
  if (!log_enabled(level)) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char stamp[40];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &parts);
  // The date and time take 19 characters, so the milliseconds land right after them, as in
  // "12:00:00.007Z".
  std::snprintf(stamp + length, sizeof stamp - length, ".%03dZ", static_cast<int>(millis));
  if (current_format.load() == LogFormat::text) {
    std::lock_guard lock(write_mutex);
    // A string_view need not end in a null byte, hence the explicit length. The fields are not
    // written in this format.
    std::fprintf(stderr, "%s [%s] %.*s\n", stamp, level_name(level),
                 static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    return;
  }
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  values["message"] = message;
  for (const auto& field : fields) {
    // A field with the key "message" would replace the message set above.
    std::visit([&](const auto& value) { values[field.key] = value; }, field.value);
  }
  nlohmann::ordered_json line = {
      {"time", stamp}, {"level", level_name(level)}, {"event", event}, {"fields", values}};
  // Outside text may hold broken UTF-8: it is replaced, never a reason to lose the line.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(write_mutex);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

std::string printable(std::string_view text, std::size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() < limit ? text.size() : limit);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Checked before each byte, so an escape may overrun: at limit 64, 63 bytes plus "\x0a" make
    // 67, then "..." follows.
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    // Escaping the backslash too keeps a literal "\x0a" in the input distinct from an escaped
    // newline.
    if (byte < 0x20 || byte == 0x7f || byte == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace quendrith::server
