/*
 * Writes timestamped lines to stderr, filtered by one process-wide level. The level is atomic, so
 * it can change while other threads log, and the mutex covers the write together with its flush.
 * log_line() writes its text as given, so escaping has to happen earlier, in printable().
 */
#include "log.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace quendrith::server {
namespace {

std::atomic<int> current_level{static_cast<int>(LogLevel::info)};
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

std::optional<LogLevel> parse_log_level(std::string_view text) {
  for (LogLevel level : {LogLevel::error, LogLevel::warn, LogLevel::info, LogLevel::debug}) {
    if (text == level_name(level)) return level;
  }
  return std::nullopt;
}

void set_log_level(LogLevel level) {
  current_level.store(static_cast<int>(level));
}

bool log_enabled(LogLevel level) {
  // Lower numbers are more severe: at info (2), warn (1) passes and debug (3) does not.
  return static_cast<int>(level) <= current_level.load();
}

void log_line(LogLevel level, std::string_view text) {
  if (!log_enabled(level)) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &parts);
  std::lock_guard lock(write_mutex);
  // A string_view need not end in a NUL, hence the explicit length.
  std::fprintf(stderr, "%s.%03dZ [%s] %.*s\n", stamp, static_cast<int>(millis), level_name(level),
               static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

std::string printable(std::string_view text, std::size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() < limit ? text.size() : limit);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The limit is measured on the escaped output before each input byte, so an escape is not cut
    // in half.
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    // Where char is signed, bytes from 0x80 up would otherwise be negative and pass the test for
    // control bytes.
    const auto byte = static_cast<unsigned char>(text[i]);
    // Escaping the backslash too keeps a typed \x0a distinct from a newline, which becomes \x0a
    // (high nibble 0, low nibble a).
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
