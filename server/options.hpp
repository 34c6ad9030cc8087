// Command-line options of quendrith-server.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "log.hpp"

namespace quendrith::server {

inline constexpr unsigned short kDefaultGamePort = 7700;
inline constexpr unsigned short kDefaultRelayPort = 7701;

struct Options {
  std::string listen = "127.0.0.1";
  unsigned short game_port = kDefaultGamePort;
  unsigned short relay_port = kDefaultRelayPort;
  std::string db = "quendrith.db";
  // The secret shared with the chat server; parse_options puts it next to the database unless
  // --chat-secret names another file.
  std::string chat_secret;
  LogLevel log_level = LogLevel::info;
};

struct ShowHelp {};
struct OptionError {
  std::string message;
};

std::variant<Options, ShowHelp, OptionError> parse_options(int argc, const char* const* argv);
std::string usage(const std::string& program);

}  // namespace quendrith::server
